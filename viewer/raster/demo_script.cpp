#include "raster/demo_script.h"

#include <algorithm>
#include <cmath>

#include "raster/numbers.h"

namespace rillview {

DemoShow::DemoShow(const std::string& path) : path_(path) {
  readHeader();
}

DemoShow DemoShow::from_text(std::string text) {
  DemoShow show;
  show.text_ = std::move(text);
  show.readHeader();
  return show;
}

void DemoShow::reopen() {
  items_.reset();
  source_ = text_ ? std::make_unique<TextSource>(TextSource::from_text(*text_))
                  : std::make_unique<TextSource>(path_);
  items_ = std::make_unique<ItemReader>(*source_);
}

void DemoShow::readHeader() {
  reopen();
  if (!source_->is_open()) return;
  double header[kDemoHeaderItems] = {};
  for (double& value : header) {
    const auto item = items_->next();
    if (!item) return;
    value = leading_number(*item);
  }
  pictures_ = header[0];
  cycles_ = header[1];
  wait_ = std::chrono::duration<double>(std::isfinite(header[2]) ? std::max(header[2], 0.0) : 0.0);
  ok_ = true;
}

bool DemoShow::finished() const {
  // With no picture to a cycle, no cycle shows anything.
  if (!ok_ || ended_ || !(pictures_ >= 1)) return true;
  // The cycle under way has pictures left, or another cycle follows it.
  return !(picture_ <= pictures_ ? cycle_ <= cycles_ : cycle_ + 1 <= cycles_);
}

std::optional<std::string> DemoShow::nextPicture() {
  if (finished()) return std::nullopt;
  if (!(picture_ <= pictures_)) {
    // Each cycle reads the script again, from its first picture name.
    picture_ = 1;
    ++cycle_;
    reopen();
    for (int i = 0; i < kDemoHeaderItems; ++i) items_->next();
  }
  auto name = items_->next();
  if (!name) {
    ended_ = true;  // the script lists fewer pictures than it announced
    return std::nullopt;
  }
  ++picture_;
  return name;
}

std::optional<int> DemoShow::pollFor(Clock::time_point shown, Clock::time_point now) const {
  if (!(now - shown < wait_)) return std::nullopt;
  // Counted in double milliseconds: a wait of 1e300 seconds is no count of whole ones.
  const double left = std::chrono::duration<double, std::milli>(wait_ - (now - shown)).count();
  return static_cast<int>(std::min<double>(left, kDemoPollMs));
}

}  // namespace rillview

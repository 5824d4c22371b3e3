#include "input/line_source.h"

#include <algorithm>
#include <cstring>

namespace stormcalc {

namespace {

// First LF or CR in [first, last), or last.
const char* find_line_end(const char* first, const char* last) {
  const void* lf = std::memchr(first, '\n', static_cast<std::size_t>(last - first));
  const char* stop = lf != nullptr ? static_cast<const char*>(lf) : last;
  const void* cr = std::memchr(first, '\r', static_cast<std::size_t>(stop - first));
  return cr != nullptr ? static_cast<const char*>(cr) : stop;
}

}  // namespace

bool LineSource::fill() {
  if (pos_ < end_) return true;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  pos_ = 0;
  return end_ > 0;
}

bool LineSource::next(std::size_t max_chars) {
  line_.clear();
  view_ = std::string_view();
  had_line_end_ = false;
  if (pending_cr_) {
    // A CR followed by LF is one line end.
    pending_cr_ = false;
    if (fill() && buffer_[pos_] == '\n') ++pos_;
  }
  if (!fill()) return false;
  ++lines_read_;

  // Usually the whole piece is in the buffer and is returned in place.
  const char* first = buffer_.data() + pos_;
  const std::size_t limit = std::min(max_chars, end_ - pos_);
  const char* last = first + limit;
  const char* p = find_line_end(first, last);
  const std::size_t length = static_cast<std::size_t>(p - first);
  if (p < last || limit == max_chars) {
    view_ = std::string_view(first, length);
    pos_ += length;
    if (p < last) {
      had_line_end_ = true;
      pending_cr_ = *p == '\r';
      ++pos_;
    }
    return true;
  }

  // The piece runs past the buffered text: gather it across refills.
  line_.assign(first, length);
  pos_ = end_;
  while (line_.size() < max_chars && fill()) {
    const char* from = buffer_.data() + pos_;
    const char* to = from + std::min(max_chars - line_.size(), end_ - pos_);
    const char* q = find_line_end(from, to);
    line_.append(from, q);
    pos_ += static_cast<std::size_t>(q - from);
    if (q < to) {
      had_line_end_ = true;
      pending_cr_ = *q == '\r';
      ++pos_;
      break;
    }
  }
  view_ = line_;
  return true;
}

}  // namespace stormcalc

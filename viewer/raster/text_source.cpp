#include "raster/text_source.h"

namespace rillview {

namespace {
constexpr std::size_t kBlockBytes = 1 << 16;
}

TextSource::TextSource(const std::string& path)
    : file_(std::make_unique<std::ifstream>(path, std::ios::binary)) {
  open_ = file_->is_open();
  if (open_) buffer_.resize(kBlockBytes);
  eof_ = !open_;
}

TextSource TextSource::from_text(std::string text) {
  TextSource source;
  source.buffer_.assign(text.begin(), text.end());
  source.len_ = source.buffer_.size();
  source.open_ = true;
  source.eof_ = true;  // everything is already in the buffer
  return source;
}

bool TextSource::fill() {
  if (pos_ < len_) return true;
  if (eof_) return false;
  file_->read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  len_ = static_cast<std::size_t>(file_->gcount());
  pos_ = 0;
  if (!*file_) eof_ = true;
  return len_ > 0;
}

bool TextSource::at_end() {
  return !fill();
}

int TextSource::peek() {
  if (!fill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

int TextSource::get() {
  if (!fill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_++]);
}

bool TextSource::read_line(std::string& line) {
  line.clear();
  if (at_end()) return false;
  for (;;) {
    const int c = get();
    if (c < 0 || c == '\n') break;
    if (c == '\r') {
      if (peek() == '\n') get();
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  return true;
}

bool TextSource::skip_line() {
  if (at_end()) return false;
  for (;;) {
    const int c = get();
    if (c < 0 || c == '\n') break;
    if (c == '\r') {
      if (peek() == '\n') get();
      break;
    }
  }
  return true;
}

}  // namespace rillview

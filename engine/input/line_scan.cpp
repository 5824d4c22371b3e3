#include "input/line_scan.h"

#include <cstdlib>

namespace stormcalc {

const char* LineScan::parse_general_real(const char* start, float& value) const {
  // No number holds white space or a NUL, so the word is all strtof could
  // take; the copy gives it the terminator it needs.
  const std::string text(start, word_end(start));
  char* stop = nullptr;
  const float parsed = std::strtof(text.c_str(), &stop);
  if (stop == text.c_str()) return nullptr;
  value = parsed;
  return start + (stop - text.c_str());
}

const char* LineScan::word_end(const char* p) const {
  while (p < end_ && !is_space(*p) && *p != '\0') ++p;
  return p;
}

std::string_view LineScan::take_word() {
  const char* start = p_;
  p_ = word_end(p_);
  return std::string_view(start, static_cast<std::size_t>(p_ - start));
}

LineScan& LineScan::word(char* field, std::size_t max_chars) {
  if (stopped_ || !skip_space()) return *this;
  std::string_view w = take_word();
  std::size_t n = w.size() < max_chars ? w.size() : max_chars;
  std::memcpy(field, w.data(), n);
  field[n] = '\0';
  ++converted_;
  return *this;
}

LineScan& LineScan::word(std::string& value) {
  if (stopped_ || !skip_space()) return *this;
  value = std::string(take_word());
  ++converted_;
  return *this;
}

LineScan& LineScan::skip_word() {
  if (stopped_ || !skip_space()) return *this;
  take_word();
  ++converted_;
  return *this;
}

}  // namespace stormcalc

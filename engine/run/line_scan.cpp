#include "run/line_scan.h"

#include <charconv>
#include <cstdlib>

namespace stormcalc {

const char* LineScan::parse_general_real(const char* start, float& value) {
  // from_chars reads a leading '-' itself; after an explicit sign there must
  // be none.
  if (start < end_ && (*start == '+' || *start == '-')) return nullptr;
  auto result = std::from_chars(start, end_, value, std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) return nullptr;
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a float: the C library rounds to infinity or zero.
    std::string text(start, result.ptr);
    value = std::strtof(text.c_str(), nullptr);
  }
  return result.ptr;
}

std::string_view LineScan::take_word() {
  const char* start = p_;
  while (p_ < end_ && !is_space(*p_) && *p_ != '\0') ++p_;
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

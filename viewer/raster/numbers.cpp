#include "raster/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace rillview {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Length of the longest numeric prefix of text: [sign] digits [. digits] [E|D [sign] digits], with
// at least one digit in the mantissa. An exponent letter without digits is not part of it.
std::size_t numeric_prefix(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t exp_digits = 0;
    while (j < text.size() && is_digit(text[j])) ++j, ++exp_digits;
    if (exp_digits > 0) i = j;
  }
  return i;
}

// Converts a numeric prefix as found by numeric_prefix, in the C locale.
std::optional<double> convert(std::string_view number) {
  std::string text(number);
  for (char& c : text) {
    if (c == 'd' || c == 'D') c = 'e';  // Fortran double-precision exponent
  }
  std::size_t start = 0;
  if (!text.empty() && text[0] == '+') start = 1;  // from_chars takes no plus sign
  double value = 0;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as 0, overflow as not a number we can hold.
    bool tiny = false;
    const std::size_t e = text.find('e');
    if (e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-') tiny = true;
    if (tiny) return 0.0;
    return std::nullopt;
  }
  if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && is_blank(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && is_blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::optional<double> parse_number(std::string_view token) {
  const std::size_t n = numeric_prefix(token);
  if (n == 0 || n != token.size()) return std::nullopt;
  return convert(token);
}

double leading_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  text.remove_prefix(i);
  const std::size_t n = numeric_prefix(text);
  if (n == 0) return 0.0;
  return convert(text.substr(0, n)).value_or(0.0);
}

long long integer_part(double value) {
  if (std::isnan(value)) return 0;
  const double down = std::floor(value);
  constexpr double kLow = static_cast<double>(std::numeric_limits<long long>::min());
  constexpr double kHigh = 9.2233720368547748e18;  // first double above the long long range
  if (down < kLow) return std::numeric_limits<long long>::min();
  if (down >= kHigh) return std::numeric_limits<long long>::max();
  return static_cast<long long>(down);
}

long long leading_integer(std::string_view text) {
  return integer_part(leading_number(text));
}

std::string shortest_text(float value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return {};
  return std::string(buffer, end);
}

std::string decimal_text(double value) {
  if (value == 0) return "0";  // also -0
  char buffer[40];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  if (ec != std::errc()) return {};
  return std::string(buffer, end);
}

}  // namespace rillview

// scanf-like reading of the values of one line. Values are separated by
// white space; each conversion skips leading white space and takes what
// matches. The first value that does not match ends the scan: it and every
// later value leave their fields unchanged. A NUL character ends the line.
//
// The conversions are inline: the reader makes tens of millions of them on a
// large watershed.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace stormcalc {

class LineScan {
 public:
  explicit LineScan(std::string_view line) : p_(line.data()), end_(line.data() + line.size()) {}

  // Inlined into the reader's line formats, where they run tens of millions
  // of times on a large watershed.
  [[gnu::always_inline]] LineScan& real(float& value);     // %f, as strtof reads it
  [[gnu::always_inline]] LineScan& whole(int32_t& value);  // %d (saturates at the int32 range)
  // %s into a field of max_chars characters; a longer word is cut to fit.
  LineScan& word(char* field, std::size_t max_chars);
  LineScan& word(std::string& value);  // %s
  LineScan& skip_word();               // %*s
  LineScan& skip_whole();              // %*d

  // Number of values converted so far (skipped ones included).
  int converted() const { return converted_; }
  bool stopped() const { return stopped_; }

 private:
  // Blank, tab, LF, VT, FF and CR, the C library's white space.
  static bool is_space(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') < 5; }
  static bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

  // False (and the scan stopped) when the line has nothing left.
  bool skip_space() {
    while (p_ < end_ && is_space(*p_)) ++p_;
    if (p_ == end_ || *p_ == '\0') stopped_ = true;
    return !stopped_;
  }
  const char* word_end(const char* p) const;  // first white space or NUL from p
  std::string_view take_word();
  [[gnu::always_inline]] bool parse_whole(int64_t& value);
  // Numbers outside the plain-decimal fast path (exponents, hexadecimal,
  // long digit strings, inf/nan), by strtof itself; null when nothing matches.
  const char* parse_general_real(const char* start, float& value) const;
  [[gnu::always_inline]] static const char* parse_plain_decimal(const char* p, const char* last,
                                                                float& value);

  const char* p_;
  const char* end_;
  int converted_ = 0;
  bool stopped_ = false;
};

// Plain decimals (digits, an optional fraction, no exponent) whose digits fit
// a float exactly and whose fraction has at most ten digits: one correctly
// rounded division by an exact power of ten gives the nearest float, as the C
// library would. Returns null for anything else, including a number that an
// exponent or a hexadecimal "0x" carries on.
inline const char* LineScan::parse_plain_decimal(const char* p, const char* last, float& value) {
  static constexpr float kExactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  constexpr uint64_t kExactFloatMantissa = uint64_t{1} << 24;
  constexpr int kMaxDigits = 18;  // keeps the mantissa inside 64 bits
  // One pass over the digits and the decimal point: a number then costs one
  // hard-to-predict loop exit, not one per run of digits.
  uint64_t mantissa = 0;
  const char* const start = p;
  const char* point = nullptr;
  for (; p < last; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p - '0');
    if (digit < 10) {
      mantissa = mantissa * 10 + digit;
    } else if (*p == '.' && point == nullptr) {
      point = p;
    } else {
      break;
    }
  }
  const int fraction = point != nullptr ? static_cast<int>(p - point - 1) : 0;
  const int digits = static_cast<int>(p - start) - (point != nullptr);
  const char next = p < last ? static_cast<char>(*p | 0x20) : '\0';  // lower case
  if (digits == 0 || digits > kMaxDigits || fraction > 10 || mantissa > kExactFloatMantissa ||
      next == 'e' || next == 'x') {
    return nullptr;
  }
  value = static_cast<float>(mantissa) / kExactPowersOfTen[fraction];
  return p;
}

inline LineScan& LineScan::real(float& value) {
  if (stopped_ || !skip_space()) return *this;
  const bool negative = *p_ == '-';
  const char* digits = p_ + (negative || *p_ == '+');
  float parsed = 0;
  const char* end = parse_plain_decimal(digits, end_, parsed);
  if (end != nullptr) {
    parsed = negative ? -parsed : parsed;
  } else {
    end = parse_general_real(p_, parsed);
    if (end == nullptr) {
      stopped_ = true;
      return *this;
    }
  }
  value = parsed;
  p_ = end;
  ++converted_;
  return *this;
}

inline bool LineScan::parse_whole(int64_t& value) {
  if (stopped_ || !skip_space()) return false;
  const char* p = p_;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (p == end_ || !is_digit(*p)) {
    stopped_ = true;
    return false;
  }
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t v = 0;
  for (; p < end_ && is_digit(*p); ++p) {
    if (v < kLimit) v = v * 10 + (*p - '0');
  }
  if (v > kLimit) v = kLimit;
  v = negative ? -v : v;
  if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
  value = v;
  p_ = p;
  ++converted_;
  return true;
}

inline LineScan& LineScan::whole(int32_t& value) {
  int64_t v;
  if (parse_whole(v)) value = static_cast<int32_t>(v);
  return *this;
}

inline LineScan& LineScan::skip_whole() {
  int64_t v;
  parse_whole(v);
  return *this;
}

}  // namespace stormcalc

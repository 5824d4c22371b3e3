#include "output/text_buffer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace stormcalc {

namespace {

constexpr std::size_t kFlushBytes = std::size_t{1} << 16;
constexpr int kDefaultPrecision = 6;  // %f without a precision
// Widths and precisions above this go to vsnprintf (none of the results'
// formats comes near).
using text_format::kMaxField;
// Room for one converted field and its padding: the integer part of any
// double and its decimals, and a width of up to kMaxField.
constexpr std::size_t kFieldRoom = 2 * kMaxField + 416;

// Reads a decimal count at `p`; -1 when there are no digits.
int read_count(const char*& p) {
  if (*p < '0' || *p > '9') return -1;
  int n = 0;
  while (*p >= '0' && *p <= '9' && n <= kMaxField) n = n * 10 + (*p++ - '0');
  return n;
}

// x * 10^N of a finite %.Nf value rounded to an integer, when its magnitude
// fits a double's integers, without the general conversion: the product is
// rounded to the nearest integer unless it lies so close to a half that the
// product's own rounding could decide, where the exact conversion is left to
// std::to_chars. printf rounds the exact value of x, and only a tie can tell
// the two apart. False when this path does not apply.
bool fixed_units(double value, int precision, unsigned long long& units) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  static constexpr double kLargestExact = 9007199254740992.0;  // 2^53
  if (precision < 0 || precision > 9 || !std::isfinite(value)) return false;
  const double scaled = std::fabs(value) * kPow10[precision];
  if (!(scaled < kLargestExact / 2)) return false;
  // Truncation is the floor of a value this size, one instruction where
  // std::floor is a call.
  const auto whole = static_cast<unsigned long long>(scaled);
  const double fraction = scaled - static_cast<double>(whole);  // exact
  // The product is within half an ulp of the exact x * 10^N.
  const double doubt = scaled * 0x1p-52 + 0x1p-1074;
  if (std::fabs(fraction - 0.5) <= doubt) return false;
  units = whole + (fraction > 0.5 ? 1 : 0);
  return true;
}

// "00" to "99": two digits per division.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int k = 0; k < 100; ++k) {
    pairs[static_cast<std::size_t>(2 * k)] = static_cast<char>('0' + k / 10);
    pairs[static_cast<std::size_t>(2 * k + 1)] = static_cast<char>('0' + k % 10);
  }
  return pairs;
}();

// Digits of `units`, at least `least` of them, written backwards ending at `end`.
char* digits_backwards(char* end, unsigned long long units, int least) {
  char* p = end;
  while (units >= 100) {
    const auto pair = static_cast<std::size_t>(units % 100) * 2;
    units /= 100;
    p -= 2;
    p[0] = kDigitPairs[pair];
    p[1] = kDigitPairs[pair + 1];
  }
  if (units >= 10) {
    const auto pair = static_cast<std::size_t>(units) * 2;
    p -= 2;
    p[0] = kDigitPairs[pair];
    p[1] = kDigitPairs[pair + 1];
  } else {
    *--p = static_cast<char>('0' + units);
  }
  while (end - p < least) *--p = '0';
  return p;
}

// Digits of `units` with the last `decimals` of them after a point, at least
// one before it, written backwards ending at `end`. Returns the first
// character written.
template <int kDecimals>
char* fixed_backwards(char* end, unsigned long long units) {
  // A divisor known here is a multiplication, not a division.
  constexpr unsigned long long kUnit = [] {
    unsigned long long u = 1;
    for (int k = 0; k < kDecimals; ++k) u *= 10;
    return u;
  }();
  if constexpr (kDecimals == 0) {
    return digits_backwards(end, units, 1);
  } else {
    char* p = digits_backwards(end, units % kUnit, kDecimals);
    *--p = '.';
    return digits_backwards(p, units / kUnit, 1);
  }
}

char* fixed_backwards(char* end, unsigned long long units, int decimals) {
  switch (decimals) {
    case 0:
      return fixed_backwards<0>(end, units);
    case 1:
      return fixed_backwards<1>(end, units);
    case 2:
      return fixed_backwards<2>(end, units);
    case 3:
      return fixed_backwards<3>(end, units);
    case 4:
      return fixed_backwards<4>(end, units);
    case 5:
      return fixed_backwards<5>(end, units);
    case 6:
      return fixed_backwards<6>(end, units);
    case 7:
      return fixed_backwards<7>(end, units);
    case 8:
      return fixed_backwards<8>(end, units);
    default:
      return fixed_backwards<9>(end, units);
  }
}

// Right-aligns `length` characters at `field` in `width` columns at `out`;
// returns the end. The short fields of the results are copied and padded in
// fixed-size runs, which the compiler makes a few moves instead of a library
// call per field: with `runs`, `field` may be read kRun bytes past its start
// and `out` written kRun bytes past the padding and past the field.
constexpr std::size_t kRun = 32;

char* place(char* out, const char* field, std::size_t length, int width, bool runs) {
  if (width > 0 && length < static_cast<std::size_t>(width)) {
    const std::size_t pad = static_cast<std::size_t>(width) - length;
    if (runs && pad <= kRun) {
      std::memset(out, ' ', kRun);
    } else {
      std::memset(out, ' ', pad);
    }
    out += pad;
  }
  if (runs && length <= kRun) {
    std::memcpy(out, field, kRun);
  } else {
    std::memcpy(out, field, length);
  }
  return out + length;
}

}  // namespace

TextBuffer::TextBuffer(std::FILE* out) : out_(out) {
  // A buffer that never writes grows as its text does.
  if (out_ != nullptr) text_.resize(kFlushBytes + 2 * kFieldRoom);
}

TextBuffer::~TextBuffer() {
  flush();
}

void TextBuffer::print(const char* format, ...) {
  va_list args;
  va_list again;
  va_start(args, format);
  va_copy(again, args);
  const std::size_t mark = used_;
  if (!append(format, args)) {
    used_ = mark;
    append_fallback(format, again);
  }
  va_end(again);
  va_end(args);
  flush_when_full();
}

void TextBuffer::flush_when_full() {
  if (used_ >= kFlushBytes) flush();
}

void TextBuffer::flush() {
  if (used_ == 0 || out_ == nullptr) return;
  std::fwrite(text_.data(), 1, used_, out_);
  used_ = 0;
}

void TextBuffer::grow(std::size_t count) {
  text_.resize(std::max(2 * text_.size(), used_ + count));
}

void TextBuffer::append_int(int value, int width, int precision) {
  // A field is built backwards to end at `end` and then placed; the bytes
  // after it let place() copy in fixed runs.
  char field[kRun + 16 + kMaxField];
  char* const end = field + sizeof field - kRun;
  const unsigned magnitude =
      value < 0 ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  // %.0d of 0 has no digits at all.
  char* q = precision == 0 && magnitude == 0
                ? end
                : digits_backwards(end, magnitude, precision > 0 ? precision : 1);
  if (value < 0) *--q = '-';
  // Room for the widest field, its padding and the runs past them.
  char* out = room(kFieldRoom + kRun);
  used_ = static_cast<std::size_t>(place(out, q, static_cast<std::size_t>(end - q), width, true) -
                                   text_.data());
}

bool TextBuffer::append_fixed(double value, int width, int places) {
  char field[kFieldRoom - kMaxField];
  char* const end = field + sizeof field - kRun;
  const char* start = end;
  unsigned long long units = 0;
  if (fixed_units(value, places, units)) {
    char* q = fixed_backwards(end, units, places);
    if (std::signbit(value)) *--q = '-';  // printf keeps the sign of -0.001 as "-0.00"
    start = q;
  } else {
    const auto result = std::to_chars(field, end, value, std::chars_format::fixed, places);
    if (result.ec != std::errc()) return false;
    // Moved to the end of the array like the other fields.
    const auto length = static_cast<std::size_t>(result.ptr - field);
    std::memmove(end - length, field, length);
    start = end - length;
  }
  char* out = room(kFieldRoom + kRun);
  used_ = static_cast<std::size_t>(
      place(out, start, static_cast<std::size_t>(end - start), width, true) - text_.data());
  return true;
}

void TextBuffer::append_text(const char* value, int width) {
  if (value == nullptr) value = "(null)";
  const std::size_t length = std::strlen(value);
  char* out = room(length + static_cast<std::size_t>(width > 0 ? width : 0));
  used_ = static_cast<std::size_t>(place(out, value, length, width, false) - text_.data());
}

void TextBuffer::append_fixed_by_printf(double value, int width, int places) {
  char field[kFieldRoom + 320];
  const int length = std::snprintf(field, sizeof field, "%*.*f", width, places, value);
  if (length > 0) put({field, std::min(static_cast<std::size_t>(length), sizeof field - 1)});
}

bool TextBuffer::append(const char* format, va_list args) {
  const char* p = format;
  while (*p != '\0') {
    const char* literal = p;
    while (*p != '\0' && *p != '%') ++p;
    if (p != literal) {
      const auto length = static_cast<std::size_t>(p - literal);
      char* out = room(length);
      for (std::size_t k = 0; k < length; ++k) out[k] = literal[k];  // short runs: no call
      used_ += length;
    }
    if (*p == '\0') break;
    ++p;
    if (*p == '%') {
      *room(1) = '%';
      ++used_;
      ++p;
      continue;
    }
    const int width = read_count(p);
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = read_count(p);
      if (precision < 0) precision = 0;
    }
    if (width > kMaxField || precision > kMaxField) return false;
    switch (*p) {
      case 'd':
        append_int(va_arg(args, int), width, precision);
        break;
      case 'f':
        if (!append_fixed(va_arg(args, double), width,
                          precision < 0 ? kDefaultPrecision : precision)) {
          return false;
        }
        break;
      case 's':
        if (precision >= 0) return false;
        append_text(va_arg(args, const char*), width);
        break;
      default:
        return false;  // flags, '*', length modifiers and other conversions
    }
    ++p;
  }
  return true;
}

void TextBuffer::put_int(int n) {
  const unsigned magnitude = n < 0 ? 0U - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  char field[16];
  char* const end = field + sizeof field;
  char* start = digits_backwards(end, magnitude, 1);
  if (n < 0) *--start = '-';
  put({start, static_cast<std::size_t>(end - start)});
}

void TextBuffer::append_fallback(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return;
  char* out = room(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(out, static_cast<std::size_t>(length) + 1, format, args);
  used_ += static_cast<std::size_t>(length);
}

}  // namespace stormcalc

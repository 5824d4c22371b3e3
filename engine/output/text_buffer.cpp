#include "output/text_buffer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace stormcalc {

namespace {

constexpr std::size_t kFlushBytes = std::size_t{1} << 16;
constexpr int kDefaultPrecision = 6;  // %f without a precision
// Widths and precisions above this go to vsnprintf (none of the results'
// formats comes near).
constexpr int kMaxField = 64;

// Reads a decimal count at `p`; -1 when there are no digits.
int read_count(const char*& p) {
  if (*p < '0' || *p > '9') return -1;
  int n = 0;
  while (*p >= '0' && *p <= '9' && n <= kMaxField) n = n * 10 + (*p++ - '0');
  return n;
}

// %.Nf of a finite value whose scaled magnitude fits a double's integers,
// without the general conversion: x * 10^N is rounded to the nearest integer
// unless it lies so close to a half that the product's own rounding could
// decide, where the exact conversion is left to std::to_chars. printf rounds
// the exact value of x, and only a tie can tell the two apart. Writes at `out`
// and returns the length, or 0 when the fast path does not apply.
std::size_t fixed_fast(char* out, double value, int precision) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  static constexpr unsigned long long kUnits[] = {1,      10,      100,      1000,      10000,
                                                  100000, 1000000, 10000000, 100000000, 1000000000};
  static constexpr double kLargestExact = 9007199254740992.0;  // 2^53
  if (precision < 0 || precision > 9 || !std::isfinite(value)) return 0;
  const double scaled = std::fabs(value) * kPow10[precision];
  if (!(scaled < kLargestExact / 2)) return 0;
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;  // exact
  // The product is within half an ulp of the exact x * 10^N.
  const double doubt = scaled * 0x1p-52 + 0x1p-1074;
  if (std::fabs(fraction - 0.5) <= doubt) return 0;
  const auto units = static_cast<unsigned long long>(whole) + (fraction > 0.5 ? 1 : 0);
  char* p = out;
  if (std::signbit(value)) *p++ = '-';  // printf keeps the sign of -0.001 as "-0.00"
  p = std::to_chars(p, p + 24, units / kUnits[precision]).ptr;
  if (precision > 0) {
    *p++ = '.';
    unsigned long long decimals = units % kUnits[precision];
    for (int k = precision - 1; k >= 0; --k) {
      p[k] = static_cast<char>('0' + decimals % 10);
      decimals /= 10;
    }
    p += precision;
  }
  return static_cast<std::size_t>(p - out);
}

// Appends a converted field right-aligned in `width` columns.
void append_field(std::string& text, const char* field, std::size_t length, int width) {
  if (width > 0 && length < static_cast<std::size_t>(width)) {
    text.append(static_cast<std::size_t>(width) - length, ' ');
  }
  text.append(field, length);
}

}  // namespace

void TextBuffer::print(const char* format, ...) {
  va_list args;
  va_list again;
  va_start(args, format);
  va_copy(again, args);
  const std::size_t mark = text_.size();
  if (!append(format, args)) {
    text_.resize(mark);
    append_fallback(format, again);
  }
  va_end(again);
  va_end(args);
  if (text_.size() >= kFlushBytes) flush();
}

void TextBuffer::flush() {
  if (text_.empty() || out_ == nullptr) return;
  std::fwrite(text_.data(), 1, text_.size(), out_);
  text_.clear();
}

bool TextBuffer::append(const char* format, va_list args) {
  const char* p = format;
  while (*p != '\0') {
    const char* literal = p;
    while (*p != '\0' && *p != '%') ++p;
    text_.append(literal, static_cast<std::size_t>(p - literal));
    if (*p == '\0') break;
    ++p;
    if (*p == '%') {
      text_ += '%';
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
    char field[2 * kMaxField + 320];  // the integer part of any double, and the decimals
    std::size_t length = 0;
    switch (*p) {
      case 'd': {
        const long long value = va_arg(args, int);
        char* q = field;
        if (value < 0) *q++ = '-';
        const unsigned long long magnitude = value < 0
                                                 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
        char digits[24];
        std::size_t count = 0;
        if (!(precision == 0 && magnitude == 0)) {
          count = static_cast<std::size_t>(
              std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
        }
        for (std::size_t k = count; precision > 0 && k < static_cast<std::size_t>(precision); ++k) {
          *q++ = '0';
        }
        for (std::size_t k = 0; k < count; ++k) *q++ = digits[k];
        length = static_cast<std::size_t>(q - field);
        break;
      }
      case 'f': {
        const double value = va_arg(args, double);
        const int places = precision < 0 ? kDefaultPrecision : precision;
        length = fixed_fast(field, value, places);
        if (length > 0) break;
        const auto result =
            std::to_chars(field, field + sizeof field, value, std::chars_format::fixed, places);
        if (result.ec != std::errc()) return false;
        length = static_cast<std::size_t>(result.ptr - field);
        break;
      }
      case 's': {
        if (precision >= 0) return false;
        const char* value = va_arg(args, const char*);
        if (value == nullptr) value = "(null)";
        const std::size_t start = text_.size();
        text_ += value;
        const std::size_t count = text_.size() - start;
        if (width > 0 && count < static_cast<std::size_t>(width)) {
          text_.insert(start, static_cast<std::size_t>(width) - count, ' ');
        }
        ++p;
        continue;
      }
      default:
        return false;  // flags, '*', length modifiers and other conversions
    }
    append_field(text_, field, length, width);
    ++p;
  }
  return true;
}

void TextBuffer::append_fallback(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return;
  const std::size_t start = text_.size();
  text_.resize(start + static_cast<std::size_t>(length) + 1);
  std::vsnprintf(text_.data() + start, static_cast<std::size_t>(length) + 1, format, args);
  text_.resize(start + static_cast<std::size_t>(length));
}

}  // namespace stormcalc

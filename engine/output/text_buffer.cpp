#include "output/text_buffer.h"

#include <charconv>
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

void pad_left(std::string& text, std::size_t start, int width) {
  const std::size_t length = text.size() - start;
  if (width > 0 && length < static_cast<std::size_t>(width)) {
    text.insert(start, static_cast<std::size_t>(width) - length, ' ');
  }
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
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      text_ += *p;
      continue;
    }
    ++p;
    if (*p == '%') {
      text_ += '%';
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
    const std::size_t start = text_.size();
    char digits[2 * kMaxField + 320];  // the integer part of any double, and the decimals
    switch (*p) {
      case 'd': {
        const long long value = va_arg(args, int);
        if (value < 0) text_ += '-';
        const unsigned long long magnitude = value < 0
                                                 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
        std::size_t length = 0;
        if (!(precision == 0 && magnitude == 0)) {
          length = static_cast<std::size_t>(
              std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
        }
        if (precision > 0 && length < static_cast<std::size_t>(precision)) {
          text_.append(static_cast<std::size_t>(precision) - length, '0');
        }
        text_.append(digits, length);
        break;
      }
      case 'f': {
        const double value = va_arg(args, double);
        const auto result =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed,
                          precision < 0 ? kDefaultPrecision : precision);
        if (result.ec != std::errc()) return false;
        text_.append(digits, static_cast<std::size_t>(result.ptr - digits));
        break;
      }
      case 's': {
        if (precision >= 0) return false;
        const char* value = va_arg(args, const char*);
        text_ += value != nullptr ? value : "(null)";
        break;
      }
      default:
        return false;  // flags, '*', length modifiers and other conversions
    }
    pad_left(text_, start, width);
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

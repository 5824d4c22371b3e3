// Buffered printf-style text for the large output files. The conversions
// the results use (%d with a width or a precision, %f with a width and a
// precision, %s with a width) are written straight into the buffer, which
// gives exactly printf's characters several times faster than printf: a
// results file holds close to a hundred numbers per cell. Any other
// conversion falls back to vsnprintf, so the output is always printf's.
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace stormcalc {

// A printf format fixed when the program is built, split into its fields by
// the compiler: %d with a width or a precision, %f with a width and a
// precision, %s with a width, and text between them ("%%" is not taken).
namespace text_format {

// Widths and precisions beyond this are left to printf.
inline constexpr int kMaxField = 64;

template <std::size_t N>
struct Text {
  char chars[N] = {};
  consteval Text(const char (&text)[N]) {  // NOLINT: made from a string literal
    for (std::size_t k = 0; k < N; ++k) chars[k] = text[k];
  }
};

// A conversion and the text before it; the last field of a format is its
// closing text alone (conversion 0).
struct Field {
  std::size_t text_start = 0;
  std::size_t text_length = 0;
  char conversion = 0;
  int width = 0;
  int precision = -1;
};

// Reached only by a format outside the subset: the build fails there.
inline void unsupported_conversion() {}

template <Text F>
consteval std::size_t conversion_count() {
  std::size_t count = 0;
  for (char c : F.chars) count += c == '%' ? 1 : 0;
  return count;
}

template <Text F>
consteval auto fields() {
  std::array<Field, conversion_count<F>() + 1> out{};
  constexpr std::size_t kEnd = sizeof F.chars - 1;
  std::size_t p = 0;
  for (Field& f : out) {
    f.text_start = p;
    while (p < kEnd && F.chars[p] != '%') ++p;
    f.text_length = p - f.text_start;
    if (p == kEnd) break;
    ++p;
    auto count = [&] {
      int n = 0;
      while (p < kEnd && F.chars[p] >= '0' && F.chars[p] <= '9') n = n * 10 + (F.chars[p++] - '0');
      return n;
    };
    f.width = count();
    if (p < kEnd && F.chars[p] == '.') {
      ++p;
      f.precision = count();
    }
    f.conversion = p < kEnd ? F.chars[p++] : 0;
    const bool known =
        f.conversion == 'd' || f.conversion == 'f' || (f.conversion == 's' && f.precision < 0);
    if (!known || f.width > kMaxField || f.precision > kMaxField) unsupported_conversion();
  }
  return out;
}

}  // namespace text_format

class TextBuffer {
 public:
  // Text goes to `out` when the buffer fills, on flush() and when the buffer
  // ends; write errors stay on the stream for its close to find.
  explicit TextBuffer(std::FILE* out);
  ~TextBuffer();
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The same for a format fixed when the program is built, without reading
  // the format as the program runs: out.write<"%d %.2f\n">(n, x). Each
  // value must suit its conversion (an int for %d, a float or double for %f,
  // a string for %s).
  template <text_format::Text F, typename... Values>
  void write(const Values&... values);

  // Everything printed so far is on the stream when this returns.
  void flush();

  // What is buffered and not yet written.
  std::string_view pending() const { return {text_.data(), used_}; }
  // The stream the text goes to; null for a buffer that never writes.
  std::FILE* stream() const { return out_; }
  // Drops what is buffered (of a buffer that never writes, say).
  void clear() { used_ = 0; }

  // Appends `text` as it is.
  void put(std::string_view text) {
    text.copy(room(text.size()), text.size());
    used_ += text.size();
  }
  // Appends the decimal digits of `n`, with a '-' when it is negative.
  void put_int(int n);

 private:
  // Appends the conversions of `format`; false (with nothing appended) when
  // it holds a conversion outside the fast subset.
  bool append(const char* format, va_list args);
  void append_fallback(const char* format, va_list args);
  // One conversion each, with printf's characters; append_fixed() is false
  // (with nothing appended) for a value it cannot convert.
  void append_int(int value, int width, int precision);
  bool append_fixed(double value, int width, int places);
  void append_fixed_by_printf(double value, int width, int places);
  void append_text(const char* value, int width);
  template <text_format::Text F, text_format::Field Conv, typename Value>
  void write_field(const Value& value);
  void flush_when_full();
  // Room for `count` more characters after the text, returned as the place
  // to write them.
  char* room(std::size_t count) {
    if (text_.size() - used_ < count) grow(count);
    return text_.data() + used_;
  }
  void grow(std::size_t count);

  std::FILE* out_;
  // Storage, of which the first used_ characters are the text.
  std::string text_;
  std::size_t used_ = 0;
};

template <text_format::Text F, text_format::Field Conv, typename Value>
void TextBuffer::write_field(const Value& value) {
  put({F.chars + Conv.text_start, Conv.text_length});
  if constexpr (Conv.conversion == 'd') {
    static_assert(std::is_same_v<Value, int>, "%d takes an int");
    append_int(value, Conv.width, Conv.precision);
  } else if constexpr (Conv.conversion == 'f') {
    static_assert(std::is_floating_point_v<Value>, "%f takes a float or a double");
    constexpr int kPlaces = Conv.precision < 0 ? 6 : Conv.precision;
    if (!append_fixed(static_cast<double>(value), Conv.width, kPlaces)) {
      append_fixed_by_printf(static_cast<double>(value), Conv.width, kPlaces);
    }
  } else {
    static_assert(std::is_convertible_v<Value, const char*>, "%s takes a string");
    append_text(value, Conv.width);
  }
}

template <text_format::Text F, typename... Values>
void TextBuffer::write(const Values&... values) {
  static constexpr auto kFields = text_format::fields<F>();
  static_assert(kFields.size() == sizeof...(Values) + 1, "one value for each conversion");
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (write_field<F, kFields[I]>(values), ...);
  }
  (std::make_index_sequence<sizeof...(Values)>{});
  constexpr text_format::Field kClosing = kFields[sizeof...(Values)];
  put({F.chars + kClosing.text_start, kClosing.text_length});
  flush_when_full();
}

}  // namespace stormcalc

// Buffered printf-style text for the large output files. The conversions
// the results use (%d with a width or a precision, %f with a width and a
// precision, %s with a width) are written straight into the buffer, which
// gives exactly printf's characters several times faster than printf: a
// results file holds close to a hundred numbers per cell. Any other
// conversion falls back to vsnprintf, so the output is always printf's.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace stormcalc {

class TextBuffer {
 public:
  // Text goes to `out` when the buffer fills, on flush() and when the buffer
  // ends; write errors stay on the stream for its close to find.
  explicit TextBuffer(std::FILE* out);
  ~TextBuffer();
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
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

}  // namespace stormcalc

// Buffered printf-style text for the large output files. The conversions
// the results use (%d with a width or a precision, %f with a width and a
// precision, %s with a width) are made with std::to_chars, which gives
// exactly printf's characters several times faster than printf: a results
// file holds close to a hundred numbers per cell. Any other conversion falls
// back to vsnprintf, so the output is always printf's.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace stormcalc {

class TextBuffer {
 public:
  // Text goes to `out` when the buffer fills, on flush() and when the buffer
  // ends; write errors stay on the stream for its close to find.
  explicit TextBuffer(std::FILE* out) : out_(out) {}
  ~TextBuffer() { flush(); }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void flush();

  // What is buffered and not yet written.
  const std::string& pending() const { return text_; }

 private:
  // Appends the conversions of `format`; false (with nothing appended) when
  // it holds a conversion outside the fast subset.
  bool append(const char* format, va_list args);
  void append_fallback(const char* format, va_list args);

  std::FILE* out_;
  std::string text_;
};

}  // namespace stormcalc

// Line-oriented reading of the engine's text inputs. A line ends at LF, CRLF
// or a lone CR; at most `max_chars` characters are taken per read, a line
// end counting as one character, and a longer line's remainder is returned by
// the next read, as a fixed-size line buffer would.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace stormcalc {

class LineSource {
 public:
  explicit LineSource(std::FILE* file) : file_(file), buffer_(kBufferSize) {}

  // Reads the next piece of at most max_chars characters (max_chars >= 1).
  // Returns false when the input is exhausted before any character was read.
  // `line` then holds the characters without the line end; `had_line_end`
  // tells whether the piece ended with one.
  bool next(std::size_t max_chars);

  // Valid until the next call of next().
  std::string_view line() const { return view_; }
  bool had_line_end() const { return had_line_end_; }
  // Count of pieces read so far.
  long lines_read() const { return lines_read_; }

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;
  bool fill();  // makes at least one byte available; false at the end of input

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool pending_cr_ = false;  // a CR ended the last piece; skip a following LF
  std::string line_;         // a piece that ran across a refill
  std::string_view view_;    // the current piece, in the buffer or in line_
  bool had_line_end_ = false;
  long lines_read_ = 0;
};

}  // namespace stormcalc

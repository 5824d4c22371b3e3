// Line-oriented reading of the engine's text inputs. A line ends at LF, CRLF
// or a lone CR; at most `max_chars` characters are taken per read, a line
// end counting as one character, and a longer line's remainder is returned by
// the next read, as a fixed-size line buffer would.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace stormcalc {

// Reads a file in chunks on a thread of its own, a few chunks ahead of the
// one being parsed, so that reading and parsing a large input overlap. The
// file is read to its end or until the object goes (which waits for the
// thread); nothing else may use the file meanwhile.
class ReadAhead {
 public:
  ReadAhead(std::FILE* file, std::size_t chunk_bytes);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Hands back `chunk` (read out) and fills it with the next chunk of the
  // file; returns its length, 0 at the end of the file.
  std::size_t next(std::vector<char>& chunk);

 private:
  static constexpr std::size_t kChunksAhead = 4;
  void read_chunks();

  std::FILE* file_;
  std::size_t chunk_bytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::vector<char>, std::size_t>> full_;  // chunk and its length
  std::vector<std::vector<char>> empty_;
  bool stopping_ = false;
  bool at_end_ = false;  // the last chunk (length 0) was handed out
  std::thread reader_;   // last: starts once the rest is ready
};

class LineSource {
 public:
  explicit LineSource(std::FILE* file) : file_(file), buffer_(kBufferSize) {}
  // With read_ahead the file is read on a thread, chunk_bytes at a time.
  LineSource(std::FILE* file, bool read_ahead, std::size_t chunk_bytes = kBufferSize);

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
  std::unique_ptr<ReadAhead> ahead_;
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

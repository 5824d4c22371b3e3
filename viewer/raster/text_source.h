#pragma once
// A text file read in large blocks, one character at a time, for the item and number readers.
// Any byte value may occur; nothing is interpreted here.

#include <cstddef>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace rillview {

class TextSource {
 public:
  // Opens path for reading; is_open() tells whether that worked.
  explicit TextSource(const std::string& path);
  // Reads from text held in memory (tests, fuzzing).
  static TextSource from_text(std::string text);

  bool is_open() const { return open_; }
  // True when every character has been taken.
  bool at_end();
  // The next character without taking it; -1 at the end.
  int peek();
  // Takes and returns the next character; -1 at the end.
  int get();
  // Takes the rest of the current line and its line end (LF, CR LF or a lone CR). Returns false
  // when the source was already at its end.
  bool skip_line();
  // Takes the rest of the current line into line, without its line end.
  bool read_line(std::string& line);

 private:
  TextSource() = default;
  bool fill();

  std::unique_ptr<std::ifstream> file_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool open_ = false;
  bool eof_ = false;
};

}  // namespace rillview

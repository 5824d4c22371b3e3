#pragma once
// A text file read in large blocks, one character at a time, for the item and number readers.
// Any byte value may occur; nothing is interpreted here.

#include <cstddef>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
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
  // The characters read ahead and not yet taken (refilled when none are left; empty at the end),
  // for a reader that scans several at once; advance(n) then takes n of them.
  std::string_view buffered() {
    if (pos_ == len_) fill();
    return {buffer_.data() + pos_, len_ - pos_};
  }
  void advance(std::size_t n) { pos_ += n; }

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

// The lines of the watershed input file read into the run state: the header
// of watershed-wide values, and the block of lines of each cell into its
// record. Which lines each thread reads, and in what order the results are
// taken, is the reader's (input_reader.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "input/input_reader.h"
#include "input/line_pieces.h"
#include "run/records.h"

namespace stormcalc {

struct Run;

// The header lines, one piece after another from the start of a text.
class HeaderLines {
 public:
  HeaderLines(const char* text, std::size_t size) : text_(text), size_(size) {}

  std::string_view next(std::size_t max_chars = kDataLineChars) {
    const PieceAt r = piece_at(text_, pos_, size_, true, max_chars);
    had_line_end_ = r.found && r.piece.line_end;
    if (!r.found) return std::string_view();
    pos_ = r.next;
    return std::string_view(text_ + r.piece.start, r.piece.length);
  }
  bool had_line_end() const { return had_line_end_; }
  // Where the text after the header begins.
  std::size_t position() const { return pos_; }

 private:
  const char* text_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool had_line_end_ = false;
};

// The switches of the control line (line 2).
void read_control(Run& run, std::string_view line);

// Reads header lines 1 to 6 (title, switches, the two free-text lines, the
// watershed line and the storm line), names the binary files the switches
// ask for and derives the hydrograph shape from the peak factor.
void read_header(Run& run, HeaderLines& lines);

// Stops the run on a header that cannot describe a watershed, the file's
// size (file_bytes, -1 when unknown) included.
void check_header(Run& run, long long file_bytes);

// Moves `lines` past one cell block; false when the pieces end inside it.
bool skip_block(PieceCursor& lines);

inline constexpr int kPesticideLines = 4;

// The pesticide lines of a cell. Their watershed-wide values (the pesticide's
// name and properties) are the last ones read in file order, so they are
// taken in that order once the cells of a stretch are read.
struct PesticideLines {
  int cell = 0;
  std::string_view line[kPesticideLines];
};

// Out-of-memory code of a cell whose reading failed; kNoFailure otherwise.
inline constexpr int kNoFailure = -1;

// Reads the block of cell i into c, and into the cell's column of the water
// table when that is on; its pesticide lines go onto `pesticides`. False
// (with the out-of-memory code in `failure`) when a list of the cell could
// not grow.
bool read_cell(Run& run, PieceCursor& lines, int i, COLLUMN_INFO& c,
               std::vector<PesticideLines>& pesticides, int& failure);

// Takes the watershed-wide pesticide values of cells read in any order as
// reading their lines in file order would: each value from the last line
// that gives it. The lines are offered from the last cell back, until every
// value is known; whether a line gives a value shows by reading it over two
// different starting values (a value read is the same in both; a name is
// never empty).
class PesticideTaker {
 public:
  // Starts from the run's values.
  explicit PesticideTaker(const Run& run);

  // Offers the lines of the cell before those offered so far; false once
  // every value is known, when earlier lines change nothing.
  bool offer(const PesticideLines& lines);

  // Puts the values taken into the run, when any lines were offered.
  void put(Run& run);

 private:
  static constexpr std::size_t kValues = 6;

  PESTICIDE_DATA taken_;
  bool name_known_ = false;
  std::array<bool, kValues> known_{};
  std::size_t left_ = kValues + 1;
  bool any_ = false;
};

}  // namespace stormcalc

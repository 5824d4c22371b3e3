#pragma once
// The two ways the viewer reads its text files.
//
// Delimited items (the control file, the network table's terminator scan): an item ends at a comma
// or at a line end; leading blanks are skipped and the other blanks belong to the item; an item
// that starts with a double quote runs to the closing quote (it may hold commas and line ends), and
// what follows the quote up to the next comma or line end is dropped. An empty line is an empty
// item; a line end just after a comma ends the item before it and adds none.
//
// Free-format numbers (text rasters, the network table's records, the grid report): numbers
// separated by blanks, tabs, commas or line ends, a record free to run over several lines.

#include <optional>
#include <string>

#include "raster/text_source.h"

namespace rillview {

class ItemReader {
 public:
  explicit ItemReader(TextSource& source) : source_(source) {}
  // The next item's text (leading blanks removed, the rest as written); nullopt at the end.
  std::optional<std::string> next();

 private:
  TextSource& source_;
};

// Outcome of reading one free-format number.
enum class NumberStatus {
  ok,
  end,      // nothing but separators remained
  garbage,  // the next token is not a number
};

class NumberReader {
 public:
  explicit NumberReader(TextSource& source) : source_(source) {}
  // Reads the next number into value.
  NumberStatus next(double& value);
  // Reads the next number; nullopt at the end or on garbage (status() tells which).
  std::optional<double> next();
  NumberStatus status() const { return status_; }
  // True when only separators remain.
  bool at_end();

 private:
  void skip_separators();
  TextSource& source_;
  std::string token_;
  NumberStatus status_ = NumberStatus::ok;
};

}  // namespace rillview

/*
 * Answers queries on the two fixed-width Kalvor tables, with one forward pass over a freshly
 * opened file per call. A helper opens the table and moves past its first seven lines, the query
 * then takes one line at a time, and fixed_field cuts out the columns that become a record. A
 * table that cannot be opened gives read_error, while a search that ends without a match leaves
 * the default not_found.
 */
#include "raster/kalvor_tables.h"

#include <optional>

#include "raster/numbers.h"
#include "raster/paths.h"
#include "raster/text_source.h"

namespace rillview {

namespace {

constexpr const char* kAverageLine = "ws avg.:";  // the cell table's watershed average line

// Opens a Kalvor table and takes its 6 header lines and line 7; nullopt when it cannot be opened.
// line7 receives line 7 (empty when the table is shorter).
std::optional<TextSource> open_table(const std::string& path, std::string* line7 = nullptr) {
  TextSource source(path);
  if (!source.is_open()) return std::nullopt;
  for (int i = 0; i < kKalvorHeaderLines; ++i) source.skip_line();
  std::string line;
  source.read_line(line);
  if (line7) *line7 = line;
  return source;
}

// A blank or non-numeric ID field comes out as 0, because leading_integer has no failure result.
long long id_of(const std::string& line) {
  return leading_integer(fixed_field(line, 0));
}

// Only the first 8 characters are compared, so whatever follows the label is ignored; a shorter
// line is no match.
bool is_average_line(const std::string& line) {
  return line.size() >= 8 && equals_nocase(std::string_view(line).substr(0, 8), kAverageLine);
}

ReachRecord reach_of(const std::string& line) {
  return {id_of(line),          leading_integer(fixed_field(line, 1)),
          fixed_field(line, 2), fixed_field(line, 3),
          fixed_field(line, 4), fixed_field(line, 5)};
}

CellRecord cell_of(const std::string& line) {
  CellRecord cell;
  cell.cell_id = id_of(line);
  cell.area_text = fixed_field(line, 1);
  cell.elevation_text = fixed_field(line, 2);
  cell.aspect_text = fixed_field(line, 3);
  // Fields 0 to 3 are taken above, so the further ones are fields 4 to 10.
  for (int i = 0; i < kFurtherCellFields; ++i) cell.further[i] = fixed_field(line, 4 + i);
  return cell;
}

}  // namespace

std::string fixed_field(const std::string& line, int index) {
  const std::size_t start = static_cast<std::size_t>(index) * kKalvorFieldWidth;
  // A negative index wraps in the unsigned product above, so it is rejected here before start is
  // used. Index 2 starts at offset 16; on a line of 20 characters substr returns the 4 that
  // remain.
  if (index < 0 || start >= line.size()) return {};
  return std::string(trim_blanks(std::string_view(line).substr(start, kKalvorFieldWidth)));
}

Lookup<ReachRecord> find_reach(const std::string& work_dir, long long reach_id) {
  Lookup<ReachRecord> result;
  std::optional<TextSource> table = open_table(work_dir + "Kalvor_Reach.dat");
  if (!table) {
    result.status = LookupStatus::read_error;
    return result;
  }
  std::string line;
  while (table->read_line(line)) {
    if (id_of(line) != reach_id) continue;
    result.status = LookupStatus::found;
    result.record = reach_of(line);
    return result;
  }
  return result;
}

namespace {

// The reach table opened and read through line 7 into line; nullopt when it cannot be opened or
// has no line 7.
std::optional<TextSource> open_reach_table(const std::string& work_dir, std::string& line) {
  TextSource source(work_dir + "Kalvor_Reach.dat");
  for (int i = 0; i < kKalvorHeaderLines; ++i) source.skip_line();
  if (!source.is_open() || !source.read_line(line)) return std::nullopt;
  return source;
}

}  // namespace

Lookup<long long> read_highest_cell_id(const std::string& work_dir) {
  Lookup<long long> result;
  std::string line;
  if (!open_reach_table(work_dir, line)) {
    result.status = LookupStatus::read_error;
    return result;
  }
  result.status = LookupStatus::found;
  result.record = id_of(line);
  return result;
}

ReachTable read_reach_table(const std::string& work_dir) {
  ReachTable result;
  std::string line;
  std::optional<TextSource> table = open_reach_table(work_dir, line);
  if (!table) {
    result.status = LookupStatus::read_error;
    return result;
  }
  result.status = LookupStatus::found;
  // Taken before the loop below, which reuses line as its buffer.
  result.highest_cell_id = id_of(line);
  while (table->read_line(line)) result.reaches.push_back(reach_of(line));
  return result;
}

Lookup<CellRecord> find_cell(const std::string& work_dir, long long cell_id) {
  Lookup<CellRecord> result;
  std::optional<TextSource> table = open_table(work_dir + "Kalvor_Cell.dat");
  if (!table) {
    result.status = LookupStatus::read_error;
    return result;
  }
  std::string line;
  // The average line must end the scan before its ID is looked at: its label has no leading number
  // and would read as cell 0.
  while (table->read_line(line) && !is_average_line(line)) {
    if (id_of(line) != cell_id) continue;
    result.status = LookupStatus::found;
    result.record = cell_of(line);
    return result;
  }
  return result;
}

// Channel 12 collects IDs 120 to 129. The negative branch keeps the division rounding down, where
// plain integer division would round towards zero: -1 and -10 both give -1, and -11 gives -2.
SubareaCells read_subarea_cells(const std::string& work_dir, long long chindex) {
  SubareaCells result;
  std::optional<TextSource> table = open_table(work_dir + "Kalvor_Cell.dat");
  if (!table) {
    result.status = LookupStatus::read_error;
    return result;
  }
  bool found = false;
  std::string line;
  while (table->read_line(line) && !is_average_line(line)) {
    CellRecord cell = cell_of(line);
    // Int(ID / 10), rounded down as the type digit is taken.
    const long long index = cell.cell_id >= 0 ? cell.cell_id / 10 : -((-cell.cell_id + 9) / 10);
    if (index != chindex) {
      // The first other index after the run ends the scan, so a later run of the same channel is
      // not collected.
      if (found) break;
      continue;
    }
    found = true;
    result.cells.push_back(std::move(cell));
  }
  if (found) result.status = LookupStatus::found;
  return result;
}

}  // namespace rillview

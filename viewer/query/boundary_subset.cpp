/*
 * Turns a finished trace into two text files, a .dat with one value per raster of the widened
 * rectangle and a .rpt that places it. The bounds are widened first; the name, both target paths
 * and the trace are then checked before a byte table is filled in memory. Both files are written
 * through ReplacementFile objects, and neither is committed until both report ready. A failure
 * returns early with its message and ok still false.
 */
#include "query/boundary_subset.h"

#include <cstdint>
#include <new>
#include <vector>

#include "raster/messages.h"
#include "raster/replace_file.h"

namespace rillview {

namespace {

constexpr const char* kLineEnd = "\r\n";  // the terrain program's text files end lines so
constexpr const char* kReportHeading =
    "\"Rows, Cols, Outlet Row, Outlet Col, UL Row, UL Col, Cell Size\"";

// A name typed in the input box names a file in the working directory, nothing else.
bool names_a_file_here(const std::string& name) {
  // An empty name would give a bare ".dat", and a zero byte would cut the path short wherever it
  // is read as a C string.
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

SubsetOutcome save_new_boundary_file(const std::string& work_dir, const std::string& userin,
                                     std::span<const TraceEntry> trace, ShadeBounds& bounds,
                                     const std::string& cell_size_text) {
  SubsetOutcome outcome;
  // Widening comes before every check and changes the caller's bounds, so a second call with the
  // same bounds widens them again. Traced rows 5..7 become 4..8, which makes rows 8 - 4 + 1 = 5.
  bounds.min_row -= 1;
  bounds.min_col -= 1;
  bounds.max_row += 1;
  bounds.max_col += 1;
  outcome.rows = bounds.max_row - bounds.min_row + 1;
  outcome.cols = bounds.max_col - bounds.min_col + 1;
  const std::string dat_path = work_dir + userin + ".dat";
  const std::string rpt_path = work_dir + userin + ".rpt";
  if (!names_a_file_here(userin)) {
    outcome.message = "Error --- Invalid file name: " + userin;
    return outcome;
  }
  for (const std::string& path : {dat_path, rpt_path}) {
    if (is_project_file(work_dir, path)) {
      outcome.message = project_file_message(path);
      return outcome;
    }
    if (is_unreplaceable(path)) {
      outcome.message = not_a_file_message(path);
      return outcome;
    }
  }
  // A single traced raster already gives 3 by 3 after widening, so a smaller size means the bounds
  // enclose nothing.
  if (trace.empty() || outcome.rows < 3 || outcome.cols < 3) {
    outcome.message = "Error --- No traced area to save!";
    return outcome;
  }

  // The working table over the widened rectangle, every value 10, traced rasters 20.
  const auto width = static_cast<std::size_t>(outcome.cols);
  std::vector<std::uint8_t> table;
  try {
    table.assign(width * static_cast<std::size_t>(outcome.rows), kSubsetOther);
  } catch (const std::bad_alloc&) {
    outcome.message = "Error --- Not enough memory for a rectangle of " +
                      std::to_string(outcome.rows) + " rows and " + std::to_string(outcome.cols) +
                      " columns!";
    return outcome;
  }
  for (const TraceEntry& e : trace) {
    // Strict comparisons keep the outer ring at 10 and the index inside the table, which runs row
    // by row: with min_row 4, min_col 9 and width 5, row 5, column 11 lands at 1 * 5 + 2 = 7.
    if (e.row <= bounds.min_row || e.row >= bounds.max_row || e.col <= bounds.min_col ||
        e.col >= bounds.max_col) {
      continue;  // not a raster of this trace's rectangle
    }
    table[static_cast<std::size_t>(e.row - bounds.min_row) * width +
          static_cast<std::size_t>(e.col - bounds.min_col)] = kSubsetTraced;
  }
  const TraceEntry outlet = trace.front();

  ReplacementFile dat(dat_path);
  ReplacementFile rpt(rpt_path);
  if (!dat.is_open() || !rpt.is_open()) {
    outcome.message = unwritable_file_message(dat.is_open() ? rpt_path : dat_path);
    return outcome;
  }
  // Whole lines at a time: a rectangle around a large trace has tens of millions of values.
  std::string line;
  for (std::size_t at = 0; at < table.size(); at += width) {
    line.clear();
    for (std::size_t i = at; i < at + width; ++i) {
      line += table[i] == kSubsetTraced ? "20" : "10";
      line += kLineEnd;
    }
    dat.stream() << line;
  }
  // The corner is that of the widened rectangle, so its row or column is 0 where the trace touches
  // row or column 1.
  rpt.stream() << kReportHeading << kLineEnd << outcome.rows << ',' << outcome.cols << ','
               << outlet.row << ',' << outlet.col << ',' << bounds.min_row << ',' << bounds.min_col
               << ",\"" << cell_size_text << '"' << kLineEnd;
  if (!dat.ready()) {
    outcome.message = unwritable_file_message(dat_path);
    return outcome;
  }
  if (!rpt.ready()) {
    outcome.message = unwritable_file_message(rpt_path);
    return outcome;
  }
  if (!dat.commit()) {
    outcome.message = unwritable_file_message(dat_path);
    return outcome;
  }
  if (!rpt.commit()) {
    outcome.message = unwritable_file_message(rpt_path);
    return outcome;
  }
  outcome.ok = true;
  outcome.message = "Number of Rows and Columns of Rectangular Area around Shaded Area = " +
                    std::to_string(outcome.rows) + ", " + std::to_string(outcome.cols);
  return outcome;
}

}  // namespace rillview

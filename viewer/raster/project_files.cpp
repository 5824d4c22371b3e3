/*
 * Loads what a project needs from the text files of its working directory and sizes the grids to
 * match. Small readers each turn one file into a result struct or a flag, and readProject runs
 * them in order, stopping at the first failure and naming the file to blame. The raster size is
 * chosen separately, from the control file and the stamp already read.
 */
#include "raster/project_files.h"

#include <cmath>
#include <fstream>
#include <string_view>

#include "raster/item_reader.h"
#include "raster/numbers.h"
#include "raster/raster_state.h"
#include "raster/text_source.h"

namespace rillview {

ControlFile read_control_file(const std::string& path) {
  ControlFile control;
  TextSource source(path);
  control.opened = source.is_open();
  if (!control.opened) return control;
  ItemReader items(source);
  // items_read goes up only after an item has arrived, so a file with 87 items ends at 87 and
  // complete() stays false.
  while (control.items_read < kResolutionItem) {
    const std::optional<std::string> item = items.next();
    if (!item) break;
    ++control.items_read;
    const std::string text(trim_blanks(*item));
    switch (control.items_read) {
      case kRowsItem:
        control.rows_text = text;
        control.rows = leading_integer(text);
        break;
      case kColsItem:
        control.cols_text = text;
        control.cols = leading_integer(text);
        break;
      case kResolutionItem:
        control.resolution_text = text;
        break;
      default:
        break;
    }
  }
  return control;
}

bool netw_has_terminator(const std::string& path) {
  TextSource source(path);
  if (!source.is_open()) return false;
  ItemReader items(source);
  // The trimmed text must match exactly: "-1.0" does not end the search.
  while (const std::optional<std::string> item = items.next()) {
    if (trim_blanks(*item) == "-1") return true;
  }
  return false;
}

GridOrigin read_grid_origin(const std::string& path) {
  GridOrigin origin;
  TextSource source(path);
  if (!source.is_open()) return origin;
  NumberReader numbers(source);
  double row = 0;
  double col = 0;
  // || evaluates left to right, so the row is read before the column. The locals keep a half-read
  // pair out of origin, which then returns its defaults with ok false.
  if (numbers.next(row) != NumberStatus::ok || numbers.next(col) != NumberStatus::ok) {
    return origin;
  }
  origin.ok = true;
  origin.row = row;
  origin.col = col;
  return origin;
}

namespace {

// False for text that does not parse and for zero, negative, infinite or NaN values.
bool positive_number(const std::string& text) {
  const auto v = parse_number(trim_blanks(text));
  return v && std::isfinite(*v) && *v > 0;
}

}  // namespace

ProjectStamp read_project_stamp(const std::string& path) {
  ProjectStamp stamp;
  // The stamp is optional: when the file cannot be opened the first getline fails and an empty
  // stamp is returned.
  std::ifstream in(path, std::ios::binary);
  std::string line;
  constexpr std::string_view kRasterSize = "raster size (m):";
  constexpr std::string_view kPixels = "rasters per side of a Kalvor cell:";
  while (std::getline(in, line)) {
    // Binary mode may leave the CR of a CR LF ending in the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string_view l(line);
    if (l.starts_with(kRasterSize)) {
      const std::string text(trim_blanks(l.substr(kRasterSize.size())));
      if (positive_number(text)) stamp.raster_size_text = text;
    } else if (l.starts_with(kPixels)) {
      const auto v = parse_number(trim_blanks(l.substr(kPixels.size())));
      // The range test comes before the conversion to int, so the cast cannot overflow; 3 is
      // accepted, 3.5 and 0 are not. A rejected line leaves an earlier accepted value in place.
      if (v && *v >= 1 && *v <= 32767 && *v == std::floor(*v)) stamp.pixels_per_cell = int(*v);
    }
  }
  return stamp;
}

std::string project_raster_size(const ControlFile& control, const ProjectStamp& stamp,
                                const std::string& fallback) {
  // positive_number has parsed this same trimmed text, so the optional dereferenced below holds a
  // value.
  if (positive_number(control.resolution_text)) {
    // The shortest form of the number: "90.000" and "90" are both 90 metres.
    return shortest_text(static_cast<float>(*parse_number(trim_blanks(control.resolution_text))));
  }
  // read_project_stamp stores only text that passed positive_number, so non-empty is test enough
  // here.
  if (!stamp.raster_size_text.empty())
    return shortest_text(static_cast<float>(*parse_number(stamp.raster_size_text)));
  return fallback;
}

bool readProject(const std::string& work_dir, ProjectRead& out, std::string& failed_path) {
  const std::string control = work_dir + "karvencnt.inp";
  out.control = read_control_file(control);
  // Must pass before the counts are used below, since they size the grids. On any false return,
  // out may already be partly filled.
  if (!out.control.usable()) {
    failed_path = control;
    return false;
  }
  out.stamp = read_project_stamp(work_dir + "generated.txt");
  const std::string network = work_dir + "netw.tab";
  if (!netw_has_terminator(network)) {
    failed_path = network;
    return false;
  }
  const std::string report = work_dir + "flowgraf.rpt";
  out.origin = read_grid_origin(report);
  if (!out.origin.ok) {
    failed_path = report;
    return false;
  }
  // usable() has limited both counts to 1..32767, so narrowing to int loses nothing.
  const auto rows = static_cast<int>(out.control.rows);
  const auto cols = static_cast<int>(out.control.cols);
  // Only the value grid is padded: 10 columns give it 12, while the flow grid keeps 10.
  if (!out.value_grid.resize(padded_columns(cols), rows) || !out.flow_grid.resize(cols, rows)) {
    failed_path = network;
    return false;
  }
  return true;
}

}  // namespace rillview

#pragma once
// Save_New_Boundary_File: a traced area as a boundary subset. A rectangle of rasters one raster
// wider on every side than the trace, traced rasters 20 and all others 10, written one value per
// line to work_dir + name + ".dat", and a two-line report placing the rectangle in the full raster
// and naming its outlet in work_dir + name + ".rpt".

#include <span>
#include <string>

#include "query/contributing_area.h"

namespace rillview {

inline constexpr int kSubsetTraced = 20;
inline constexpr int kSubsetOther = 10;

struct SubsetOutcome {
  bool ok = false;
  std::string message;  // the rows-and-columns message (no icon) when ok, else the failure
  int rows = 0;         // of the widened rectangle
  int cols = 0;
};

// userin: the name typed in the input box, without extension. trace: trace_queue entries 1..cnt,
// the first being the outlet. bounds: the trace's rectangle, widened here by one raster on every
// side and left widened even when the files cannot be written. cell_size_text: the project's
// raster size in metres, as the report's last value. A name that would leave the working
// directory (holding '/') or would replace a file of the project or something that is not a
// regular file, an empty trace, or a file that cannot be written gives a message and leaves any
// existing files of that name as they were.
SubsetOutcome save_new_boundary_file(const std::string& work_dir, const std::string& userin,
                                     std::span<const TraceEntry> trace, ShadeBounds& bounds,
                                     const std::string& cell_size_text);

}  // namespace rillview

#pragma once
// Reading a whole raster into value_grid, with its smallest positive and largest value.
//
// The name decides the form: text when it ends in ".inp", ".dat" or "agbound.out" (values in row
// order), else binary (values column by column after a 5-byte header), 1 byte wide when it ends in
// "bound.out", "netw.out" or "flovec.out", else 4 bytes; a name ending in "relief.out" holds
// elevations in 1/100000 units. A file ending in "flovec.dat" also fills flow_grid. Suffixes are
// compared without regard to case; the file is opened under its name as given.

#include <cstdint>
#include <functional>
#include <string>

#include "raster/raster_state.h"

namespace rillview {

// Called once per row after the row is in value_grid (rows 1..num_rows in order): the form shows
// the row number and yields to pending events. A handler run during the yield may set
// state.cancel_requested; returning false cancels as well.
using RowProgress = std::function<bool(int row)>;

enum class ReadGridStatus {
  completed,  // raster_valid true
  cancelled,  // stopped by the user after a row; no message here
  failed,     // beep and show `message` with the warning icon
};

struct ReadGridOutcome {
  ReadGridStatus status = ReadGridStatus::completed;
  std::string message;  // the text to show when failed, else empty
  bool ok() const { return status == ReadGridStatus::completed; }
};

// Block sizes of a binary read. A binary raster is stored column by column while the read reports
// row by row, so it is read in bands of rows: per band one read per column segment, or, when a band
// holds every row, a few large reads of whole columns. The defaults suit the viewer; tests shrink
// them to reach every path on small rasters.
struct ReadGridBlocks {
  std::int64_t band_bytes = std::int64_t{32} << 20;  // aim for a band, so the form yields often
  std::int64_t min_segment_bytes = std::int64_t{64} << 10;  // shortest column segment read at once
  std::int64_t whole_column_read_bytes = std::int64_t{4} << 20;  // one read of whole columns
};

// Reads file_name into state.value_grid (and flow_grid for flovec.dat) for the current num_rows
// and num_cols, setting raster_min, raster_max and raster_valid, and clearing cancel_requested at
// the end. A missing or short file, an unreadable text value, or a grid too small for the counts
// (also when a handler re-dimensions it during a yield) fails with kMsgBadRaster. The caller shows
// the hourglass around the call. Binary rasters are read in large blocks, never a seek per value.
ReadGridOutcome readgrid(RasterState& state, const std::string& file_name,
                         const RowProgress& progress = {}, const ReadGridBlocks& blocks = {});

}  // namespace rillview

#pragma once
// The project state that the raster and table layer reads and sets. The main form owns one and
// passes it to every call; nothing here is global.

#include <cstdint>
#include <string>

#include "raster/float_grid.h"

namespace rillview {

// Value of raster_min when a read found no value above 0.
inline constexpr double kNoPositiveValue = 99999999.0;
// Value of raster_max when a read found no value at all.
inline constexpr double kNoValue = -1.0;

struct RasterState {
  std::string work_dir;          // working directory as typed (case kept), always ending in '/'
  std::string control_path;      // path of the control or table file being opened
  std::int16_t num_rows = 0;     // raster rows, 1..32767 once a project is loaded
  std::int16_t num_cols = 0;     // raster columns, 1..32767 once a project is loaded
  std::int32_t padded_cols = 0;  // num_cols rounded up to a multiple of 4
  FloatGrid value_grid;          // the raster last read, (column, row), columns 0..padded_cols
  FloatGrid flow_grid;  // flow-vector codes of flovec.dat, (column, row), columns 0..num_cols
  double raster_min = kNoPositiveValue;  // smallest value above 0 of the last read
  double raster_max = kNoValue;          // largest value of the last read
  bool raster_valid = false;             // the last read completed
  bool cancel_requested = false;         // the user asked to stop a read
  char new_code = '1';                   // network code digit written by putval, '1'..'5'
};

// num_cols rounded up to a multiple of 4 (unchanged when already one).
std::int32_t padded_columns(std::int32_t num_cols);

// Re-dimensions value_grid to columns 0..padded_cols and rows 0..num_rows (cleared to 0).
bool resize_value_grid(RasterState& state);
// Re-dimensions flow_grid to columns 0..num_cols and rows 0..num_rows (cleared to 0).
bool resize_flow_grid(RasterState& state);

}  // namespace rillview

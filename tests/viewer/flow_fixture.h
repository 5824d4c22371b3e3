#pragma once
// Small flow-vector rasters written as text, for the grid and query tests.

#include <string>
#include <vector>

#include "raster/raster_state.h"

namespace rillview::testing {

// A project state whose flow_grid holds the given rows: one character per column, a digit for a
// flow code and '.' for 0 (no data). num_rows and num_cols are the rows' size.
inline RasterState flow_state(const std::vector<std::string>& rows, const std::string& dir = {}) {
  RasterState state;
  state.work_dir = dir;
  state.num_rows = static_cast<std::int16_t>(rows.size());
  state.num_cols = static_cast<std::int16_t>(rows.empty() ? 0 : rows[0].size());
  state.flow_grid.resize(state.num_cols, state.num_rows);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const char ch = rows[r][c];
      state.flow_grid(static_cast<int>(c) + 1, static_cast<int>(r) + 1) =
          ch == '.' ? 0.0f : static_cast<float>(ch - '0');
    }
  }
  return state;
}

}  // namespace rillview::testing

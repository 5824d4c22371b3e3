/*
 * Collects the cells draining into a given raster cell, reading one flow code per neighbour; a
 * single failed read discards the inflows found so far.
 */
#include "raster/inflows.h"

#include "raster/flow_direction.h"
#include "raster/raster_access.h"

namespace rillview {

std::optional<std::vector<Inflow>> getinflows(const RasterState& state, int col, int row) {
  const std::string flow_file = state.work_dir + "flovec.out";
  std::vector<Inflow> found;
  for (int k = kFirstFlowCode; k <= kLastFlowCode; ++k) {
    const int r = row + kDirRowOffset[k];
    const int c = col + kDirColOffset[k];
    // Skipping off-grid positions first keeps them from counting as failed reads.
    if (r < 1 || r > state.num_rows || c < 1 || c > state.num_cols) continue;
    const auto code = getvalrec(flow_file, firstbyte(state, r, c, true), true);
    if (!code) return std::nullopt;
    if (*code == k) found.push_back({r, c, k});
  }
  return found;
}

}  // namespace rillview

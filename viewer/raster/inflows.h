#pragma once
// The neighbours that drain into a raster cell, read from the flow-vector raster flovec.out of
// the working directory.

#include <optional>
#include <vector>

#include "raster/raster_state.h"

namespace rillview {

struct Inflow {
  int row = 0;
  int col = 0;
  int code = 0;  // the neighbour's flow code, which is also its position k in the 3 x 3 block
};

// getinflows: for k = 1..9 the neighbour at (col + dc(k), row + dr(k)) inside the grid whose
// flow code is k, in that order. For k = 5 that is the cell itself when its code is 5. nullopt
// when flovec.out cannot be read.
std::optional<std::vector<Inflow>> getinflows(const RasterState& state, int col, int row);

}  // namespace rillview

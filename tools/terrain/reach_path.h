#pragma once
// The flow paths that the reaches of a square grid stand for, and the slopes
// the model takes from them.
//
// The model passes all the water of a cell to its outlet raster and from there
// into the receiving cell, whose reach carries it on. So a reach starts where
// the model's main inflow enters the cell: at the outlet of the upstream cell
// whose channel comes in or, without one, that drains the most rasters, and
// it follows the D8 flow from there to the cell's outlet. A cell with no cell above it starts at
// the head of a channel that rises inside it or, without one, at the top of its main overland path
// (upstream from the outlet, always to the inflow inside the cell that drains
// the most rasters of the cell). Drops are read on the depression-filled
// surface, so along the main chain of reaches they add up to the fall of the
// chain.
//
// A smaller inflow can enter a cell below where its reach starts, and the
// model still sends that water down the whole reach. So that no chain of
// reaches falls further than the ground above it, a reach's drop is cut where
// the chain through it would otherwise fall more than from the highest raster
// draining through the reach's outlet down to that outlet.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "grid.h"

namespace terrain {

// Where flow drains and how the cells divide it, as both the generator and
// the input preparer hold it. Cells are numbered from 1 in `cell_of`; entry
// k - 1 of `outlets` and `receiving` belongs to cell k.
struct GridCells {
  const Grid<uint8_t>& code;               // flow-direction codes (flow_codes.h)
  const Grid<float>& elev;                 // depression-filled elevation, m
  const Grid<uint32_t>& cell_of;           // cell number of every raster, 0 outside
  const Grid<uint8_t>& strahler;           // non-zero on channel rasters
  const std::vector<size_t>& outlets;      // outlet raster of each cell
  const std::vector<uint32_t>& receiving;  // cell number each cell drains into, 0 = out
};

struct ReachPath {
  size_t top = 0;     // raster the path starts at (an upstream cell's outlet when it enters)
  double length = 0;  // raster sides from top to the cell's outlet
  double drop = 0;    // fall over that length, m, after the cut above; never negative
};

// Below this the slope is not told apart from level ground in the reach
// table (four decimals of m/m): a path through a filled depression gets this
// floor and nothing steeper.
inline constexpr double kMinReachSlope = 0.0001;

// The reach path of every cell, in cell-number order. Throws TerrainError
// when the receiving links loop.
std::vector<ReachPath> reach_paths(const GridCells& g);

// Slope of a path in m/m, with the floor above for level paths.
double reach_slope(double drop_m, double length_m);

}  // namespace terrain

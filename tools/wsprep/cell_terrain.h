#pragma once
// What the terrain rasters say about each Kalvor cell: its size, land slope,
// overland slope length and shape, channel rasters and the direction its
// water leaves in.

#include <cstdint>
#include <vector>

#include "terrain_dir.h"

namespace wsprep {

struct CellTerrain {
  uint32_t rasters = 0;           // watershed rasters of the cell
  uint32_t channel_rasters = 0;   // of those, rasters of the channel network
  int max_order = 0;              // highest Strahler order among them
  double slope_percent = 0;       // mean land slope
  double side_slope_percent = 0;  // mean land slope of the rasters beside the channel
  double path_length_ft = 0;      // overland flow length to concentrated flow, before the cap
  double slope_length_ft = 0;     // USLE slope length: path_length_ft within [1, 1000] ft
  int shape = 1;                  // slope shape: 1 uniform, 2 convex, 3 concave
  int direction = 0;              // model flow direction 1..8 (flow_codes.h)
  double reach_length_m = 0;      // the flow path the cell's reach stands for
  double reach_slope = 0;         // its fall on the DEM per length, m/m
};

inline constexpr double kFeetPerMetre = 1 / 0.3048;
// RUSLE practice takes no slope length above 1,000 ft (305 m): by then
// overland flow has concentrated (Renard et al. 1997, Agriculture Handbook
// 703, ch. 4).
inline constexpr double kMaxSlopeLengthFt = 1000;
// The land slope field of the input carries the bare-soil curve number in its
// thousands, so the slope must stay below 1000 percent.
inline constexpr double kMaxSlopePercent = 999;

// Measures every cell of `t`, in the order of t.cells. Throws PrepError when
// the flow of flovec.out runs in a circle.
std::vector<CellTerrain> measure_cells(const TerrainDir& t);

}  // namespace wsprep

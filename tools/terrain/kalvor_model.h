#pragma once
// The Kalvor model cells and reaches built on the terrain, in one of two
// modes: a square grid of P x P raster cells, each with a reach to the cell
// its flow leaves into, or amorphous subareas (source area, right and left
// bank of every channel), each channel being a reach.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "channel_network.h"
#include "drainage.h"
#include "grid.h"

namespace terrain {

enum class KalvorMode { kSquareGrid, kAmorphous };

struct KalvorCell {
  uint32_t id = 0;               // grid cell number, or 10 x channel index + type digit
  int grid_row = 0;              // 1-based grid row (square grid only)
  int grid_col = 0;              // 1-based grid column (square grid only)
  size_t outlet = 0;             // raster where the flow leaves the cell
  uint32_t rasters = 0;          // rasters in the cell
  uint32_t channel_rasters = 0;  // of those, channel rasters
  double elev_sum = 0;           // sum of raster elevations, m
  double slope_sum = 0;          // sum of raster slopes, m/m
  double grad_x = 0;             // summed elevation gradient towards the east, m/m
  double grad_y = 0;             // summed elevation gradient towards the north, m/m
  double row_sum = 0;            // sum of 1-based raster rows
  double col_sum = 0;            // sum of 1-based raster columns
  float elev_min = 0;            // lowest raster, m
  float elev_max = 0;            // highest raster, m
};

struct KalvorReach {
  uint32_t id = 0;           // grid cell number or channel index
  uint32_t receiving = 0;    // reach it flows into; 0 at the watershed outlet
  double total_rasters = 0;  // rasters draining through the reach outlet, itself included
  double outlet_elev = 0;    // m
  double length = 0;         // flow length, raster sides
  double drop = 0;           // fall over that length, m
};

struct KalvorModel {
  KalvorMode mode = KalvorMode::kSquareGrid;
  int pixels_per_cell = 1;           // P, rasters per side of a grid cell
  int grid_start_row = 1;            // 1-based raster row where the grid starts
  int grid_start_col = 1;            // 1-based raster column where the grid starts
  Grid<uint32_t> cell_of;            // cell ID of every watershed raster, else 0
  std::vector<KalvorCell> cells;     // ascending IDs
  std::vector<KalvorReach> reaches;  // ascending IDs
};

// Throws TerrainError when a cell ID would not fit the tables' 8-column fields.
KalvorModel build_kalvor(const Drainage& d, const Network& net, KalvorMode mode,
                         int pixels_per_cell, double cellsize_m);

// Aspect in degrees clockwise from north of a summed gradient (the way the
// ground faces, downhill); 0 for level ground.
double aspect_degrees(double grad_x, double grad_y);

}  // namespace terrain

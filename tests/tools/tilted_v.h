#pragma once
// A terrain whose slopes are known exactly: two planes falling 5 % down their
// steepest line towards a channel down the middle column, which falls 2 % to
// the south. The planes fall 0.0458 across and 0.02 along the channel, so
// their D8 flow runs diagonally towards it.

#include <cmath>
#include <cstdlib>

#include "dem.h"

namespace fixture {

inline terrain::Dem tilted_v(int rows, int cols, double raster_m) {
  constexpr double kChannel = 0.02, kAcross = 0.0458258;  // hypot(kAcross, kChannel) = 0.05
  terrain::Dem dem;
  dem.name = "tilted-v";
  dem.cellsize = raster_m;
  dem.z = terrain::Grid<float>(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      dem.z.at(r, c) = static_cast<float>(
          100 + raster_m * (kChannel * (rows - r) + kAcross * std::abs(c - cols / 2)));
  return dem;
}

}  // namespace fixture

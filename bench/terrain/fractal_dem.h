#pragma once
// A seeded fractal terrain by diamond-square subdivision: rough, without a
// designed valley, and full of closed depressions, so that the depression
// filling and the flats it leaves carry their real weight.

#include <cstdint>

#include "dem.h"

namespace bench {

// ROWS x COLS rasters of `cellsize_m` metres, elevations from about 100 m to
// 100 m + `relief_m`; the same seed gives the same terrain on every machine.
terrain::Dem fractal_dem(int nrows, int ncols, uint64_t seed, double cellsize_m = 10.0,
                         double relief_m = 1000.0);

}  // namespace bench

#pragma once
// A seeded synthetic terrain for benchmarks and tests: a meandering main
// valley that falls towards the bottom edge, side valleys that run down into
// it at an angle, and fractal roughness on top, so that drainage forms a
// branching network rather than parallel lines.

#include <cstdint>

#include "dem.h"

namespace terrain {

Dem synthetic_valley(int nrows, int ncols, uint32_t seed, double cellsize_m = 30.0);

}  // namespace terrain

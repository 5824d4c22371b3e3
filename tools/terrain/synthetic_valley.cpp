/*
 * Computes each elevation from a formula in the raster's relative row and column: a fall from top
 * to bottom, a rise away from a sine-shaped centre line, ridges between side valleys and a little
 * noise. The seed is hashed once; separate bits of the hash shape the valleys, and the whole hash
 * seeds the noise. No state outlives a call.
 */
#include "synthetic_valley.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "terrain_error.h"

namespace terrain {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Shift-xor and multiplication by an odd number can both be undone modulo 2^32, so different
// inputs never collide; 0 stays 0.
uint32_t mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Value noise on an integer lattice, in [0, 1).
double lattice(int64_t ix, int64_t iy, uint32_t seed) {
  uint32_t h = mix(static_cast<uint32_t>(ix) * 0x9E3779B1U ^ mix(static_cast<uint32_t>(iy) + seed));
  return (h >> 8) * (1.0 / 16777216.0);
}

// The slope is 0 at t = 0 and t = 1, so the noise has no crease where lattice squares meet.
double smooth(double t) {
  return t * t * (3 - 2 * t);
}

double value_noise(double x, double y, uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
  const double tx = smooth(x - fx), ty = smooth(y - fy);
  const double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
  const double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Fractal roughness in about [-0.5, 0.5]; u and v run over [0, 1] across the grid.
double roughness(double u, double v, uint32_t seed) {
  constexpr int kOctaves = 5;
  double sum = 0, amp = 0.5, freq = 6;
  for (int o = 0; o < kOctaves; ++o) {
    // The amplitudes 0.5 to 0.03125 add up to 0.96875 and each noise term is within 0.5 of zero,
    // so the sum stays within 0.485.
    sum += amp * (value_noise(u * freq, v * freq, seed + 7919U * o) - 0.5);
    amp *= 0.5;
    freq *= 2.1;
  }
  return sum;
}

// 0 on the floor of a side valley, rising to 1 on the ridges between them.
double side_valleys(double phase) {
  const double f = phase - std::floor(phase);
  return 2 * std::abs(f - 0.5);
}

}  // namespace

Dem synthetic_valley(int nrows, int ncols, uint32_t seed, double cellsize_m) {
  if (nrows < 3 || ncols < 3 || nrows > kMaxRasterSide || ncols > kMaxRasterSide)
    throw TerrainError("a synthetic terrain needs 3 to " + std::to_string(kMaxRasterSide) +
                       " rows and columns");
  if (!(cellsize_m > 0) || !std::isfinite(cellsize_m))
    throw TerrainError("the raster size must be a finite number greater than 0 m");
  Dem dem;
  dem.cellsize = cellsize_m;
  dem.name = "synthetic valley " + std::to_string(nrows) + "x" + std::to_string(ncols) + " seed " +
             std::to_string(seed);
  dem.z = Grid<float>(nrows, ncols);

  const uint32_t s = mix(seed + 1);
  const double phase0 = (s & 0xffff) / 65536.0 * 2 * kPi;
  const double meander = 0.08 + 0.08 * ((s >> 16) & 0xff) / 255.0;
  const double extent_m = std::max(nrows, ncols) * cellsize_m;
  // 1000 rasters of 30 m give 150 + 600 = 750 m; the cap holds from an extent of 142.5 km.
  const double relief_m = std::min(3000.0, 150.0 + 0.02 * extent_m);  // total relief
  const double spacing_right = 5 + (s >> 24) % 4, spacing_left = 6 + (s >> 28) % 4;
  const double base_m = 200;

  for (int r = 0; r < nrows; ++r) {
    const double v = static_cast<double>(r) / (nrows - 1);  // 0 at the top, 1 at the outlet
    const double centre = 0.5 + meander * std::sin(2 * kPi * 1.3 * v + phase0);
    for (int c = 0; c < ncols; ++c) {
      const double u = static_cast<double>(c) / (ncols - 1);
      const double across = u - centre;
      const double d = std::abs(across);
      // Side valleys meet the main valley downstream of where they start.
      const double spacing = across > 0 ? spacing_right : spacing_left;
      // Along a side valley's floor v + 0.9 * d is constant: with spacing 5 on the left, one floor
      // runs from v = 0.01 at d = 0.1 to v = 0.1 at the centre line.
      const double ridges = side_valleys((v + 0.9 * d) * spacing + (across > 0 ? 0.37 : 0));
      // Fades the ridges out towards the centre line, where they would otherwise stand across the
      // main valley.
      const double near_floor = std::min(1.0, d / 0.06);
      const double h = 0.30 * (1 - v) + 0.45 * std::pow(d, 0.8) +
                       0.10 * ridges * near_floor * (0.4 + d) + 0.05 * roughness(u, v, s);
      dem.z.at(r, c) = static_cast<float>(base_m + relief_m * h);
    }
  }
  return dem;
}

}  // namespace terrain

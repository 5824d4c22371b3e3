/*
 * Builds a square grid of raw heights by averaging neighbours and adding random offsets that
 * shrink as the spacing halves, then crops and rescales it. The raw heights have no unit until the
 * last loop maps them to elevations. The offsets come from one generator in loop order, so adding,
 * dropping or reordering a draw changes the terrain a seed gives.
 */
#include "fractal_dem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace bench {
namespace {

// splitmix64: a portable stream, so that a seed names one terrain everywhere.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // The top 53 bits fit a double exactly, so scaling by 2^-53 cannot round up to 1.
  double centred() { return (next() >> 11) * (1.0 / 9007199254740992.0) - 0.5; }  // [-0.5, 0.5)
};

constexpr double kRoughness = 0.55;  // amplitude kept from one subdivision to the next

}  // namespace

terrain::Dem fractal_dem(int nrows, int ncols, uint64_t seed, double cellsize_m, double relief_m) {
  // Doubles until side + 1 covers the longer dimension: 4000 rows give side 4096 and n 4097.
  int side = 1;
  while (side + 1 < std::max(nrows, ncols)) side *= 2;
  const int n = side + 1;  // diamond-square works on 2^k + 1 points a side
  std::vector<double> h(static_cast<size_t>(n) * n, 0);
  auto at = [&](int r, int c) -> double& { return h[static_cast<size_t>(r) * n + c]; };
  Random rnd{seed};
  at(0, 0) = rnd.centred();
  at(0, side) = rnd.centred();
  at(side, 0) = rnd.centred();
  at(side, side) = rnd.centred();
  double amp = 1;
  for (int step = side; step > 1; step /= 2, amp *= kRoughness) {
    const int half = step / 2;
    for (int r = half; r < n; r += step)  // diamond: square centres
      for (int c = half; c < n; c += step)
        at(r, c) = (at(r - half, c - half) + at(r - half, c + half) + at(r + half, c - half) +
                    at(r + half, c + half)) /
                       4 +
                   amp * rnd.centred();
    // Needs the centres set just above. Columns start at half on even multiples of half and at 0
    // on odd ones: side 4, step 4 visits (0,2), (2,0), (2,4) and (4,2).
    for (int r = 0; r < n; r += half)  // square: edge midpoints
      for (int c = (r / half) % 2 ? 0 : half; c < n; c += step) {
        double sum = 0;
        int count = 0;
        // Points on the border have three neighbours instead of four, hence the count.
        if (r >= half) sum += at(r - half, c), ++count;
        if (r + half < n) sum += at(r + half, c), ++count;
        if (c >= half) sum += at(r, c - half), ++count;
        if (c + half < n) sum += at(r, c + half), ++count;
        at(r, c) = sum / count + amp * rnd.centred();
      }
  }
  // The range covers the cropped part only, so its own lowest raster lands on 100.
  double lo = h[0], hi = h[0];
  for (int r = 0; r < nrows; ++r)
    for (int c = 0; c < ncols; ++c) lo = std::min(lo, at(r, c)), hi = std::max(hi, at(r, c));
  terrain::Dem dem;
  dem.cellsize = cellsize_m;
  dem.name = "fractal " + std::to_string(nrows) + "x" + std::to_string(ncols) + " seed " +
             std::to_string(seed);
  dem.z = terrain::Grid<float>(nrows, ncols);
  for (int r = 0; r < nrows; ++r)
    for (int c = 0; c < ncols; ++c)
      dem.z.at(r, c) = static_cast<float>(100 + relief_m * (at(r, c) - lo) / (hi - lo));
  return dem;
}

}  // namespace bench

#pragma once
// D8 drainage of a terrain model: depressions filled, one flow direction per
// raster, upslope areas, the watershed outlet and the watershed itself.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dem.h"
#include "flow_codes.h"
#include "grid.h"

namespace terrain {

inline constexpr size_t kNoRaster = static_cast<size_t>(-1);

struct Drainage {
  Grid<float> elev;              // depression-filled elevation, m; NaN = no data
  Grid<uint8_t> code;            // flow-direction code (flow_codes.h); 0 = no data
  Grid<uint32_t> uparea;         // rasters draining through the raster, itself included
  std::vector<uint32_t> order;   // every terrain raster, each before the one it drains to
  size_t outlet = kNoRaster;     // outlet raster of the watershed
  Grid<uint8_t> inside;          // 1 for rasters draining to the outlet, else 0
  size_t watershed_rasters = 0;  // rasters with inside = 1
  size_t raised = 0;             // rasters raised by depression filling
};

// A walk along `order` reads the grids at rasters far apart: this asks for
// the raster the walk reaches a few steps after step j (`ahead` of them,
// negative when walking backwards), so that memory is fetched meanwhile.
template <class... T>
inline void prefetch_along(const std::vector<uint32_t>& order, size_t j, std::ptrdiff_t ahead,
                           const T*... grids) {
  const size_t k = j + static_cast<size_t>(ahead);
  if (k >= order.size()) return;
  const uint32_t i = order[k];
  (__builtin_prefetch(grids + i), ...);
}

// The raster that the raster at (r, c) drains to, or kNoRaster when its
// flow leaves the terrain (off the grid, into no data, or code 0 or 5).
// Inline: every walk over the grid asks it for every raster.
inline size_t downstream(const Grid<uint8_t>& code, int r, int c) {
  const size_t i = code.index(r, c);
  const int k = code[i];
  if (k == d8::kNoFlow || k == d8::kSelf) return kNoRaster;
  if (!code.contains(r + d8::target_drow(k), c + d8::target_dcol(k))) return kNoRaster;
  const size_t n =
      static_cast<size_t>(static_cast<std::ptrdiff_t>(i) +
                          std::ptrdiff_t{d8::target_drow(k)} * code.ncols + d8::target_dcol(k));
  return code[n] == d8::kNoFlow ? kNoRaster : n;
}

// The same for raster i. Its row and column take one division, in 32 bits
// where the grid allows (several times faster than in 64 on common
// processors, and walks along the flow ask this for every raster).
inline size_t downstream(const Grid<uint8_t>& code, size_t i) {
  if (i <= UINT32_MAX) {
    const uint32_t n = static_cast<uint32_t>(i), w = static_cast<uint32_t>(code.ncols);
    const uint32_t r = n / w;
    return downstream(code, static_cast<int>(r), static_cast<int>(n - r * w));
  }
  return downstream(code, static_cast<int>(i / code.ncols), static_cast<int>(i % code.ncols));
}

// Everything above, from the elevations of a checked terrain model
// (check_dem). Depressions are filled and each raster drains to its steepest
// strictly lower neighbour on the filled surface; rasters on flats drain
// towards the flat's way out; rasters with no lower neighbour at the grid's
// edge or beside a hole of no data drain out there. Every flow path
// therefore ends by leaving the terrain, and no path loops. The outlet is
// the raster with the largest upslope area among those whose flow leaves
// the terrain.
Drainage drain(Grid<float> elev);

}  // namespace terrain

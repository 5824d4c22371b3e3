#pragma once
// The terrain model a project is built from: an ESRI ASCII grid read from a
// file, or a synthetic one (synthetic_valley.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "grid.h"

namespace terrain {

struct Dem {
  Grid<float> z;        // elevation, m; NaN where the grid has no data
  double xll = 0;       // x of the lower-left corner, map units
  double yll = 0;       // y of the lower-left corner, map units
  double cellsize = 0;  // raster side, m
  std::string name;     // file name or a description of the synthetic terrain
};

// Largest row or column count the viewer's 16-bit counts can hold.
inline constexpr int kMaxRasterSide = 32767;

// Parses the text of an ASCII grid: the header lines ncols, nrows, xllcorner
// or xllcenter, yllcorner or yllcenter, cellsize and an optional NODATA_value
// (keywords in any case and order), then nrows x ncols values in row order on
// any number of lines. `name` is used in messages. Throws TerrainError.
Dem parse_ascii_grid(std::string_view text, const std::string& name);

// Reads and parses an ASCII grid file. Throws TerrainError.
Dem read_ascii_grid(const std::string& path);

// Checks that a terrain model can be drained: at least 3 x 3 rasters, some
// terrain, not flat, every elevation storable in relief.out. Throws TerrainError.
void check_dem(const Dem& dem);

}  // namespace terrain

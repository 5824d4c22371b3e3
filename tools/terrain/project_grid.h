#pragma once
// The grid of a terrain project on the map, as relief.tif carries it: the
// tools that write rasters beside a project (cell keys, mapped results) or
// bring rasters onto it use these figures, so that every layer lines up.

#include <array>
#include <filesystem>
#include <string>

namespace terrain {

struct ProjectGrid {
  int rows = 0, cols = 0;
  std::array<double, 6> geotransform{};  // GDAL's affine transform, north up
  std::string wkt;                       // coordinate system; empty when the project has none
  std::filesystem::path source;          // the file read
};

// Reads dir/relief.tif. Throws TerrainError naming the file when it is
// missing or GDAL cannot read it.
ProjectGrid read_project_grid(const std::filesystem::path& dir);

// True when the two grids have the same size and geotransform (to a
// millionth of a raster) and the same coordinate system.
bool same_grid(const ProjectGrid& a, const ProjectGrid& b);

}  // namespace terrain

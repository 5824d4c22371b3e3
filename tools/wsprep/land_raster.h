#pragma once
// Land-use and soil rasters laid onto the project's grid: the one place that
// reads a land raster.

#include <filesystem>

#include "grid.h"
#include "terrain_dir.h"

namespace wsprep {

// The class codes of a land raster (any format GDAL reads) at every raster of
// the project's grid, NaN where the land raster has no data there.
//
// A raster already on the grid (the project's size, and either its coordinate
// system and geotransform or no coordinate system on one side) is taken as it
// is. Any other raster is placed by the coordinate systems of both, the
// project's being that of its relief.tif: each project raster takes the class
// of the land raster's pixel under its centre (a nearest-neighbour warp, which
// keeps classes whole, whether the land raster is finer or coarser). Without
// a coordinate system on both sides only rasters on the grid are accepted.
//
// Throws PrepError naming the file when it cannot be read or placed, or when
// it does not cover rasters of the watershed (counting them).
terrain::Grid<float> land_on_project_grid(const TerrainDir& t, const std::filesystem::path& path);

}  // namespace wsprep

#pragma once
// Georeferenced GeoTIFF copies of project rasters, for use in a GIS beside
// other layers: the project's grid and coordinate system, row 1 at the top.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "dem.h"

namespace terrain {

enum class GeoTiffType { kFloat32, kUInt32 };

// value(row, col), 0-based. `no_data` is declared as the band's no-data value.
using GeoTiffValue = std::function<double(int row, int col)>;

// Writes one band; throws TerrainError naming the file when GDAL fails.
void write_geotiff(const std::filesystem::path& path, const Georef& geo, int nrows, int ncols,
                   GeoTiffType type, double no_data, const GeoTiffValue& value);

}  // namespace terrain

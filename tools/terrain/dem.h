#pragma once
// The terrain model a project is built from: a raster file read through
// GDAL, or a synthetic one (synthetic_valley.h).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "grid.h"

namespace terrain {

// Where a grid lies on the map.
struct Georef {
  // GDAL's affine transform of the grid, north up: x of the left edge, pixel
  // width, 0, y of the top edge, 0, minus the pixel height; map units of the
  // coordinate system. All zero when the grid has none of its own.
  std::array<double, 6> transform{};
  std::string crs_wkt;              // the grid's coordinate system; empty when unknown
  std::string crs_name = "none";    // its name, for people
  std::string source_crs = "none";  // name of the source file's coordinate system
  std::vector<std::string> notes;   // what was done to the source to make the grid
};

struct Dem {
  Grid<float> z;        // elevation, m; NaN where the grid has no data; row 0 at the north
  double xll = 0;       // x of the lower-left corner, map units
  double yll = 0;       // y of the lower-left corner, map units
  double cellsize = 0;  // raster side, m
  std::string name;     // file name or a description of the synthetic terrain
  Georef geo;
};

// Largest row or column count the viewer's 16-bit counts can hold.
inline constexpr int kMaxRasterSide = 32767;

struct DemOptions {
  bool reproject = true;  // reproject a DEM in degrees to UTM, or refuse it
  // Told the rows and columns of the grid before its values are read (and
  // before a DEM in degrees is warped), so that a caller may refuse a grid
  // the machine cannot hold by throwing TerrainError.
  std::function<void(int rows, int cols)> before_reading;
};

// The widest span of longitude reprojected into one UTM zone, degrees.
inline constexpr double kUtmZoneDegrees = 6;

// Reads the elevations of band 1 of any raster GDAL opens (GeoTIFF, ASCII
// grid, .hgt, .img, ...) in metres on a grid of square metre-sized rasters:
// a projected DEM as it is (feet converted to metres), a DEM in degrees
// reprojected to the UTM zone of its centre, one without a coordinate
// system taken as metres. What was done is listed in geo.notes. Throws
// TerrainError naming the file.
Dem read_dem(const std::string& path, const DemOptions& options = {});

// Reads band 1 of any raster GDAL opens on its own grid, without
// reprojection and with the values as they are (land-use or soil codes on
// the DEM's grid): no-data becomes NaN. `cellsize` is the pixel width in
// metres for a projected raster or one without a coordinate system, in
// degrees for a geographic one. Throws TerrainError naming the file.
Dem read_raster(const std::string& path);

// Checks that a terrain model can be drained: at least 3 x 3 rasters, some
// terrain, not flat, every elevation storable in relief.out. Throws TerrainError.
void check_dem(const Dem& dem);

}  // namespace terrain

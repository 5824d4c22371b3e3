#pragma once
// Where the project's rasters lie on the map. terraingen records the geotransform of the grid in
// generated.txt ("geotransform: x0, dx, rx, y0, ry, dy", GDAL's order) and also writes it into
// relief.tif; a project from elsewhere may have only the GeoTIFF, or neither. Raster row 1 is the
// first line of the GeoTIFF, column 1 its first column.

#include <array>
#include <string>

namespace rillview {

struct Georeference {
  bool known = false;
  std::array<double, 6> transform{};  // GDAL geotransform of the project's grid
  std::string crs_name;               // e.g. "WGS 84 / UTM zone 14N"; may be empty
  std::string source;                 // the file it came from
};

// generated.txt of work_dir (ending in '/') when it holds a usable geotransform, else relief.tif
// through GDAL; known is false when neither does. Nothing is reported: a project without a
// georeference only lacks map coordinates.
Georeference read_georeference(const std::string& work_dir);

// The geotransform line of a generated.txt text; false when it has none with six finite numbers
// and a non-zero pixel size.
bool parse_georeference(const std::string& text, Georeference& out);

struct MapPoint {
  double x = 0;
  double y = 0;
};
// Map coordinates of the centre of raster (col, row), both 1-based.
MapPoint raster_centre(const Georeference& geo, int col, int row);

}  // namespace rillview

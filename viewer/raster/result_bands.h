#pragma once
// The bands of a results GeoTIFF (one band per result, as wsmap writes them), read through GDAL
// onto the project's raster grid. A band is named by its description and carries its unit in
// the band metadata item UNIT or, failing that, its unit type; cells without data (the band's
// no-data value, or NaN) become NaN. The GeoTIFF must have the project's rows and columns, its
// line 1 being raster row 1.

#include <string>
#include <vector>

#include "raster/float_grid.h"

namespace rillview {

struct ResultBandInfo {
  std::string name;  // band description; "band N" when it has none
  std::string unit;  // may be empty
};

struct ResultFile {
  bool ok = false;
  std::string message;  // why the file was refused, when not ok
  std::vector<ResultBandInfo> bands;
};

struct ResultBand {
  bool ok = false;
  std::string message;  // why the band could not be read, when not ok
  std::string file;     // path as given
  ResultBandInfo info;
  // Columns 0..num_cols, rows 0..num_rows, cell (c, r) for rasters 1..num_cols, 1..num_rows; NaN
  // where the band has no data.
  FloatGrid values;
  long long cells_with_data = 0;
};

// The bands of the GeoTIFF at path, refused with a message naming the file when GDAL cannot open
// it as a GeoTIFF, it has no bands, or its size is not num_rows x num_cols.
ResultFile read_result_bands(const std::string& path, int num_rows, int num_cols);

// The band named band_name (compared exactly) of the GeoTIFF at path, on the grid of num_rows x
// num_cols rasters; refused as read_result_bands refuses, and when no band has that name.
ResultBand read_result_band(const std::string& path, const std::string& band_name, int num_rows,
                            int num_cols);

}  // namespace rillview

#pragma once
// Small results GeoTIFFs for the tests, written through GDAL as wsmap writes them: Float32 bands
// named by their description, the unit in the metadata item UNIT, NaN (or a given value) as
// no-data.

#include <gdal.h>
#include <gdal_frmts.h>

#include <cmath>
#include <string>
#include <vector>

namespace rillview::testing {

struct FixtureBand {
  std::string name;
  std::string unit;
  std::vector<float> rows;  // row order, rows x cols
  double no_data = std::nan("");
};

// Writes a GeoTIFF of rows x cols with the given bands; false when GDAL could not.
inline bool writeResultsTif(const std::string& path, int rows, int cols,
                            const std::vector<FixtureBand>& bands) {
  GDALRegister_GTiff();
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), cols, rows,
                               static_cast<int>(bands.size()), GDT_Float32, nullptr);
  if (!ds) return false;
  bool ok = true;
  for (std::size_t b = 0; b < bands.size(); ++b) {
    GDALRasterBandH band = GDALGetRasterBand(ds, static_cast<int>(b) + 1);
    GDALSetDescription(band, bands[b].name.c_str());
    if (!bands[b].unit.empty()) GDALSetMetadataItem(band, "UNIT", bands[b].unit.c_str(), nullptr);
    GDALSetRasterNoDataValue(band, bands[b].no_data);
    std::vector<float> values = bands[b].rows;
    ok = ok && GDALRasterIO(band, GF_Write, 0, 0, cols, rows, values.data(), cols, rows,
                            GDT_Float32, 0, 0) == CE_None;
  }
  GDALClose(ds);
  return ok;
}

}  // namespace rillview::testing

#include "raster/result_bands.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <gdal_frmts.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>

namespace rillview {

namespace {

constexpr float kNoData = std::numeric_limits<float>::quiet_NaN();

// The viewer shows its own messages: GDAL stays silent on the console.
void init_gdal() {
  static std::once_flag once;
  std::call_once(once, [] {
    CPLSetErrorHandler(CPLQuietErrorHandler);
    GDALRegister_GTiff();
  });
}

struct Closer {
  void operator()(GDALDatasetH h) const {
    if (h) GDALClose(h);
  }
};
using Dataset = std::unique_ptr<std::remove_pointer_t<GDALDatasetH>, Closer>;

std::string error_text(const std::string& path, const std::string& what) {
  return "Error --- " + path + " " + what + "!";
}

// Opens path as a GeoTIFF of num_rows x num_cols with at least one band; message says why not.
Dataset open_results(const std::string& path, int num_rows, int num_cols, std::string& message) {
  init_gdal();
  const char* const drivers[] = {"GTiff", nullptr};
  Dataset ds(
      GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr));
  if (!ds) {
    message = error_text(path, "is not a GeoTIFF that can be read");
    return nullptr;
  }
  if (GDALGetRasterCount(ds.get()) < 1) {
    message = error_text(path, "holds no bands");
    return nullptr;
  }
  const int rows = GDALGetRasterYSize(ds.get()), cols = GDALGetRasterXSize(ds.get());
  if (rows != num_rows || cols != num_cols) {
    message = error_text(path, "has " + std::to_string(rows) + " rows and " + std::to_string(cols) +
                                   " columns, the project " + std::to_string(num_rows) +
                                   " rows and " + std::to_string(num_cols) + " columns");
    return nullptr;
  }
  return ds;
}

ResultBandInfo band_info(GDALRasterBandH band, int number) {
  ResultBandInfo info;
  const char* description = GDALGetDescription(band);
  info.name = description && *description ? description : "band " + std::to_string(number);
  const char* unit = GDALGetMetadataItem(band, "UNIT", nullptr);
  if (!unit || !*unit) unit = GDALGetRasterUnitType(band);
  info.unit = unit ? unit : "";
  return info;
}

}  // namespace

ResultFile read_result_bands(const std::string& path, int num_rows, int num_cols) {
  ResultFile out;
  const Dataset ds = open_results(path, num_rows, num_cols, out.message);
  if (!ds) return out;
  const int count = GDALGetRasterCount(ds.get());
  for (int b = 1; b <= count; ++b)
    out.bands.push_back(band_info(GDALGetRasterBand(ds.get(), b), b));
  out.ok = true;
  return out;
}

ResultBand read_result_band(const std::string& path, const std::string& band_name, int num_rows,
                            int num_cols) {
  ResultBand out;
  out.file = path;
  const Dataset ds = open_results(path, num_rows, num_cols, out.message);
  if (!ds) return out;
  GDALRasterBandH band = nullptr;
  const int count = GDALGetRasterCount(ds.get());
  for (int b = 1; b <= count && !band; ++b) {
    GDALRasterBandH candidate = GDALGetRasterBand(ds.get(), b);
    ResultBandInfo info = band_info(candidate, b);
    if (info.name == band_name) {
      band = candidate;
      out.info = std::move(info);
    }
  }
  if (!band) {
    out.message = error_text(path, "has no band named " + band_name);
    return out;
  }
  if (!out.values.resize(num_cols, num_rows)) {
    out.message = error_text(path, "is too large to hold");
    return out;
  }
  int has_no_data = 0;
  const double no_data = GDALGetRasterNoDataValue(band, &has_no_data);
  const auto no_data_value = static_cast<float>(no_data);
  const bool no_data_is_nan = has_no_data && std::isnan(no_data);
  // Line by line: the grid is stored column by column, a line is spread across it.
  std::vector<float> line(static_cast<std::size_t>(num_cols));
  for (int r = 1; r <= num_rows; ++r) {
    if (GDALRasterIO(band, GF_Read, 0, r - 1, num_cols, 1, line.data(), num_cols, 1, GDT_Float32, 0,
                     0) != CE_None) {
      out.values.clear();
      out.message = error_text(path, "could not be read at line " + std::to_string(r));
      return out;
    }
    for (int c = 1; c <= num_cols; ++c) {
      float v = line[static_cast<std::size_t>(c - 1)];
      if (!std::isfinite(v) || (has_no_data && !no_data_is_nan && v == no_data_value)) v = kNoData;
      if (!std::isnan(v)) ++out.cells_with_data;
      out.values(c, r) = v;
    }
  }
  // The rest of the grid (row and column 0) holds no raster.
  for (int c = 0; c <= num_cols; ++c) out.values(c, 0) = kNoData;
  for (int r = 0; r <= num_rows; ++r) out.values(0, r) = kNoData;
  out.ok = true;
  return out;
}

}  // namespace rillview

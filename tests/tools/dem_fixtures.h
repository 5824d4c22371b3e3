#pragma once
// Small DEM files for the tests, made with GDAL's own API (not with the
// generator's code): GeoTIFFs, ASCII grids and in-memory text files.

#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fixture {

struct Raster {
  int rows = 0, cols = 0;
  std::vector<float> z;  // row order, north first
  std::array<double, 6> gt{0, 30, 0, 0, 0, -30};
  int epsg = 0;  // 0: no coordinate system
  std::optional<double> nodata;
  std::string unit;  // band unit type, e.g. "ft"
};

// A valley draining south: a channel down the middle column with a pit.
inline Raster valley(int rows, int cols) {
  Raster r;
  r.rows = rows, r.cols = cols;
  r.z.resize(static_cast<size_t>(rows) * cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      r.z[static_cast<size_t>(i) * cols + j] =
          100.0f + 2.0f * (rows - i) + 5.0f * std::abs(j - cols / 2) + 0.25f * ((i * 7 + j) % 3);
  r.z[static_cast<size_t>(rows / 3) * cols + cols / 2] -= 10;  // a pit
  return r;
}

inline void gdal_ready() {
  static const bool once = [] {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);
    return true;
  }();
  (void)once;
}

// An in-memory raster with everything set; the caller closes it.
inline GDALDatasetH in_memory(const Raster& r) {
  gdal_ready();
  GDALDatasetH ds =
      GDALCreate(GDALGetDriverByName("MEM"), "", r.cols, r.rows, 1, GDT_Float32, nullptr);
  GDALSetGeoTransform(ds, const_cast<double*>(r.gt.data()));
  if (r.epsg) {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, r.epsg);
    GDALSetSpatialRef(ds, srs);
    OSRRelease(srs);
  }
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  if (r.nodata) GDALSetRasterNoDataValue(band, *r.nodata);
  if (!r.unit.empty()) GDALSetRasterUnitType(band, r.unit.c_str());
  if (GDALRasterIO(band, GF_Write, 0, 0, r.cols, r.rows, const_cast<float*>(r.z.data()), r.cols,
                   r.rows, GDT_Float32, 0, 0) != CE_None)
    throw std::runtime_error("fixture: cannot fill the raster");
  return ds;
}

// Writes the raster with a GDAL driver ("GTiff", "AAIGrid", ...). A raster
// without values becomes a sparse GeoTIFF: its size, no data on the disk.
inline void write(const Raster& r, const std::filesystem::path& path, const char* driver) {
  if (r.z.empty()) {
    gdal_ready();
    const char* options[] = {"SPARSE_OK=TRUE", "TILED=YES", nullptr};
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), r.cols, r.rows, 1,
                                 GDT_Float32, const_cast<char**>(options));
    if (!ds) throw std::runtime_error("fixture: cannot write " + path.string());
    GDALSetGeoTransform(ds, const_cast<double*>(r.gt.data()));
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, r.epsg);
    GDALSetSpatialRef(ds, srs);
    OSRRelease(srs);
    GDALClose(ds);
    return;
  }
  GDALDatasetH src = in_memory(r);
  GDALDatasetH out = GDALCreateCopy(GDALGetDriverByName(driver), path.c_str(), src, FALSE, nullptr,
                                    nullptr, nullptr);
  GDALClose(src);
  if (!out) throw std::runtime_error("fixture: cannot write " + path.string());
  GDALClose(out);
}

// A text file in GDAL's memory file system.
inline std::string text_file(const std::string& name, const std::string& text) {
  gdal_ready();
  const std::string path = "/vsimem/" + name;
  VSILFILE* f = VSIFOpenL(path.c_str(), "wb");
  VSIFWriteL(text.data(), 1, text.size(), f);
  VSIFCloseL(f);
  return path;
}

}  // namespace fixture

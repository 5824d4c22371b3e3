#include "land_raster.h"

#include <gdal_alg.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dem.h"
#include "gdal_support.h"
#include "prep_error.h"
#include "terrain_error.h"
#include "text_fields.h"

namespace wsprep {
namespace fs = std::filesystem;
namespace gdal = terrain::gdal;
namespace {

// Two grids are one when their geotransforms differ by less than this share
// of a raster side.
constexpr double kSameGridShare = 0.01;
// Most land-raster pixels read at once: the project rows taken together are
// halved until the window under them is no larger (one row is read whole).
constexpr size_t kWindowPixels = size_t{16} << 20;
constexpr int kRowsAtOnce = 256;

struct Raster {
  gdal::Dataset ds;
  int rows = 0, cols = 0;
  bool placed = false;  // has a geotransform
  std::array<double, 6> gt{};
  OGRSpatialReferenceH srs = nullptr;  // owned by ds; null without a coordinate system
};

Raster open_raster(const std::string& path) {
  gdal::ErrorTrap trap;
  Raster r;
  r.ds.reset(
      GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  if (!r.ds || GDALGetRasterCount(r.ds.get()) < 1) {
    // The terrain reader says why, in the words it uses for DEMs.
    try {
      terrain::read_raster(path);
    } catch (const terrain::TerrainError& e) {
      throw PrepError(e.what());
    }
    throw PrepError(path + ": cannot be read as a raster");
  }
  r.rows = GDALGetRasterYSize(r.ds.get());
  r.cols = GDALGetRasterXSize(r.ds.get());
  r.placed = GDALGetGeoTransform(r.ds.get(), r.gt.data()) == CE_None;
  r.srs = GDALGetSpatialRef(r.ds.get());
  return r;
}

bool same_transform(const std::array<double, 6>& a, const std::array<double, 6>& b) {
  const double tolerance = kSameGridShare * std::abs(b[1]);
  for (size_t i = 0; i < a.size(); ++i)
    if (!(std::abs(a[i] - b[i]) <= tolerance)) return false;
  return true;
}

terrain::Grid<float> read_on_grid(const std::string& path) {
  try {
    return std::move(terrain::read_raster(path).z);
  } catch (const terrain::TerrainError& e) {
    throw PrepError(e.what());
  }
}

struct TransformerCloser {
  void operator()(void* tr) const { GDALDestroyGenImgProjTransformer(tr); }
};

// A value of the land raster as the grid of floats holds it: no data as NaN,
// a value beyond any float as an infinity (no class code either way).
float class_value(double v) {
  if (std::abs(v) > std::numeric_limits<float>::max())
    return std::isnan(v) ? std::numeric_limits<float>::quiet_NaN()
                         : std::copysign(std::numeric_limits<float>::infinity(), v);
  return static_cast<float>(v);
}

// Samples the land raster under the centre of every watershed raster of the
// project, a band of project rows at a time.
terrain::Grid<float> warp(const Raster& land, const terrain::ProjectGrid& grid,
                          OGRSpatialReferenceH grid_srs, const TerrainDir& t,
                          const std::string& path) {
  gdal::ErrorTrap trap;
  const std::string target = "the project's " + gdal::srs_name(grid_srs);
  std::unique_ptr<void, TransformerCloser> tr(
      GDALCreateGenImgProjTransformer3(GDALGetProjectionRef(land.ds.get()), land.gt.data(),
                                       grid.wkt.c_str(), grid.geotransform.data()));
  if (!tr)
    throw PrepError(path + ": cannot be transformed from " + gdal::srs_name(land.srs) + " to " +
                    target);
  GDALRasterBandH band = GDALGetRasterBand(land.ds.get(), 1);
  // The mask band tells no data, whether the file declares a no-data value,
  // holds a mask or an alpha band.
  GDALRasterBandH mask = GDALGetMaskBand(band);
  const bool all_valid = (GDALGetMaskFlags(band) & GMF_ALL_VALID) != 0;

  const float missing = std::numeric_limits<float>::quiet_NaN();
  terrain::Grid<float> out(t.nrows, t.ncols, missing);
  size_t watershed = 0, outside = 0;
  std::vector<double> x, y, z;
  std::vector<int> ok;
  std::vector<size_t> at;
  std::vector<double> values;
  std::vector<GByte> valid;
  int rows = kRowsAtOnce;
  for (int r0 = 0; r0 < t.nrows;) {
    const int n = std::min(rows, t.nrows - r0);
    x.clear(), y.clear(), at.clear();
    for (int r = r0; r < r0 + n; ++r)
      for (int c = 0; c < t.ncols; ++c)
        if (t.cell_of.at(r, c)) {
          x.push_back(c + 0.5);
          y.push_back(r + 0.5);
          at.push_back(t.cell_of.index(r, c));
        }
    if (x.empty()) {
      r0 += n;
      continue;
    }
    z.assign(x.size(), 0);
    ok.assign(x.size(), 0);
    GDALGenImgProjTransform(tr.get(), TRUE, static_cast<int>(x.size()), x.data(), y.data(),
                            z.data(), ok.data());
    // Land pixels under the centres, and the window that holds them.
    int col0 = INT_MAX, row0 = INT_MAX, col1 = -1, row1 = -1;
    for (size_t i = 0; i < x.size(); ++i) {
      const bool inside = ok[i] && x[i] >= 0 && x[i] < land.cols && y[i] >= 0 && y[i] < land.rows;
      if (!inside) {
        ok[i] = 0;
        continue;
      }
      const int col = static_cast<int>(x[i]), row = static_cast<int>(y[i]);
      col0 = std::min(col0, col), col1 = std::max(col1, col);
      row0 = std::min(row0, row), row1 = std::max(row1, row);
    }
    const size_t width = col1 < 0 ? 0 : static_cast<size_t>(col1 - col0 + 1);
    const size_t height = col1 < 0 ? 0 : static_cast<size_t>(row1 - row0 + 1);
    if (width * height > kWindowPixels && n > 1) {
      rows = std::max(1, n / 2);
      continue;
    }
    if (width > 0) {
      const int w = static_cast<int>(width), h = static_cast<int>(height);
      values.resize(width * height);
      valid.assign(width * height, 255);
      if (GDALRasterIO(band, GF_Read, col0, row0, w, h, values.data(), w, h, GDT_Float64, 0, 0) !=
              CE_None ||
          (!all_valid && GDALRasterIO(mask, GF_Read, col0, row0, w, h, valid.data(), w, h, GDT_Byte,
                                      0, 0) != CE_None))
        throw PrepError(path + ": cannot read rows " + std::to_string(row0 + 1) + " to " +
                        std::to_string(row1 + 1) + " of the raster");
    }
    for (size_t i = 0; i < x.size(); ++i) {
      ++watershed;
      if (!ok[i]) {
        ++outside;
        continue;
      }
      const size_t k = static_cast<size_t>(static_cast<int>(y[i]) - row0) * width +
                       static_cast<size_t>(static_cast<int>(x[i]) - col0);
      if (valid[k]) out[at[i]] = class_value(values[k]);
    }
    r0 += n;
  }
  if (outside)
    throw PrepError(path + ": does not cover " + counted(outside, "raster") + " of the watershed" +
                    (outside == watershed ? " (none of it: is the raster of another area?)" : ""));
  return out;
}

}  // namespace

terrain::Grid<float> land_on_project_grid(const TerrainDir& t, const fs::path& file) {
  const std::string path = file.string();
  Raster land = open_raster(path);
  const gdal::Srs grid_srs(
      t.grid && !t.grid->wkt.empty() ? OSRNewSpatialReference(t.grid->wkt.c_str()) : nullptr);
  const bool same_size = land.rows == t.nrows && land.cols == t.ncols;
  const bool both_placed = land.srs && land.placed && grid_srs;
  if (both_placed && !(same_size && OSRIsSame(land.srs, grid_srs.get()) &&
                       same_transform(land.gt, t.grid->geotransform)))
    return warp(land, *t.grid, grid_srs.get(), t, path);
  if (!same_size) {
    const std::string why = !t.grid     ? "the project has no relief.tif to place it by"
                            : !grid_srs ? "the project has no coordinate system"
                            : !land.srs ? "the raster has no coordinate system"
                                        : "the raster has no geotransform";
    throw PrepError(path + ": " + std::to_string(land.rows) + " rows x " +
                    std::to_string(land.cols) + " columns, but the terrain project has " +
                    std::to_string(t.nrows) + " x " + std::to_string(t.ncols) + "; " + why +
                    ", so only a raster on the project's grid can be used");
  }
  land.ds.reset();
  return read_on_grid(path);
}

}  // namespace wsprep

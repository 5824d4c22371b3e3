#include "project_grid.h"

#include <algorithm>
#include <cmath>

#include "gdal_support.h"
#include "terrain_error.h"

namespace terrain {

ProjectGrid read_project_grid(const std::filesystem::path& dir) {
  ProjectGrid g;
  g.source = dir / "relief.tif";
  gdal::ErrorTrap trap;
  gdal::Dataset ds(
      GDALOpenEx(g.source.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  if (!ds)
    throw TerrainError(g.source.string() +
                       ": cannot be read; the project's grid and coordinate system are taken "
                       "from it (terraingen writes it)");
  g.rows = GDALGetRasterYSize(ds.get());
  g.cols = GDALGetRasterXSize(ds.get());
  if (GDALGetGeoTransform(ds.get(), g.geotransform.data()) != CE_None)
    throw TerrainError(g.source.string() + ": has no geotransform");
  const char* wkt = GDALGetProjectionRef(ds.get());
  g.wkt = wkt ? wkt : "";
  return g;
}

bool same_grid(const ProjectGrid& a, const ProjectGrid& b) {
  if (a.rows != b.rows || a.cols != b.cols) return false;
  const double tol = 1e-6 * std::max(std::fabs(a.geotransform[1]), std::fabs(a.geotransform[5]));
  for (size_t i = 0; i < a.geotransform.size(); ++i)
    if (std::fabs(a.geotransform[i] - b.geotransform[i]) > tol) return false;
  if (a.wkt.empty() || b.wkt.empty()) return a.wkt.empty() && b.wkt.empty();
  gdal::init();
  gdal::Srs sa(OSRNewSpatialReference(a.wkt.c_str())), sb(OSRNewSpatialReference(b.wkt.c_str()));
  return sa && sb && OSRIsSame(sa.get(), sb.get());
}

}  // namespace terrain

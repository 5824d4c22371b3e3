#include "geotiff_files.h"

#include <vector>

#include "gdal_support.h"
#include "terrain_error.h"

namespace terrain {

void write_geotiff(const std::filesystem::path& path, const Georef& geo, int nrows, int ncols,
                   GeoTiffType type, double no_data, const GeoTiffValue& value) {
  gdal::ErrorTrap trap;
  auto failed = [&] { throw TerrainError(path.string() + ": writing the GeoTIFF failed"); };
  const GDALDataType gdt = type == GeoTiffType::kFloat32 ? GDT_Float32 : GDT_UInt32;
  const char* options[] = {"TILED=YES", nullptr};
  gdal::Dataset ds(GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), ncols, nrows, 1, gdt,
                              const_cast<char**>(options)));
  if (!ds) failed();
  GDALSetGeoTransform(ds.get(), const_cast<double*>(geo.transform.data()));
  if (!geo.crs_wkt.empty()) GDALSetProjection(ds.get(), geo.crs_wkt.c_str());
  GDALRasterBandH band = GDALGetRasterBand(ds.get(), 1);
  GDALSetRasterNoDataValue(band, no_data);
  int block_cols = 0, block_rows = 0;
  GDALGetBlockSize(band, &block_cols, &block_rows);
  std::vector<double> line(static_cast<size_t>(ncols));
  for (int r = 0; r < nrows; ++r) {
    for (int c = 0; c < ncols; ++c) line[c] = value(r, c);
    if (GDALRasterIO(band, GF_Write, 0, r, ncols, 1, line.data(), ncols, 1, GDT_Float64, 0, 0) !=
        CE_None)
      failed();
    // A finished band of tiles goes to the file now rather than filling the cache.
    if (block_rows > 0 && (r + 1) % block_rows == 0 && GDALFlushRasterCache(band) != CE_None)
      failed();
  }
  GDALDatasetH h = ds.release();
  GDALClose(h);  // flushes the last blocks; a failure there is trapped too
  if (trap.failed()) failed();
}

}  // namespace terrain

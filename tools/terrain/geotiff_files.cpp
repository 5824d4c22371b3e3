#include "geotiff_files.h"

#include <algorithm>
#include <vector>

#include "gdal_support.h"
#include "ordered_pieces.h"
#include "terrain_error.h"

namespace terrain {
namespace {

constexpr int kPieceRows = 16;  // rows of values made at a time

}  // namespace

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
  // The values are asked for a few rows at a time on several threads; the
  // rows go to GDAL in order, and each finished band of tiles goes to the
  // file as soon as its last row is in (rather than filling the cache), at
  // the same rows whatever the number of threads.
  const int piece_rows = block_rows > 0 && block_rows % kPieceRows == 0 ? kPieceRows : 1;
  const size_t pieces = (static_cast<size_t>(nrows) + piece_rows - 1) / piece_rows;
  const size_t line_bytes = sizeof(double) * static_cast<size_t>(ncols);
  size_t written = 0;
  make_in_order<PieceBuffer>(
      pieces, worker_threads(),
      [&](size_t k, PieceBuffer& piece) {
        const int r0 = static_cast<int>(k) * piece_rows;
        const int rows = std::min(piece_rows, nrows - r0);
        double* v = reinterpret_cast<double*>(piece.room(line_bytes * rows));
        for (int r = r0; r < r0 + rows; ++r)
          for (int c = 0; c < ncols; ++c) *v++ = value(r, c);
        piece.commit(line_bytes * rows);
      },
      [&](const PieceBuffer& piece) {
        const int r0 = static_cast<int>(written) * piece_rows;
        const int rows = static_cast<int>(piece.size() / line_bytes);
        ++written;
        if (GDALRasterIO(band, GF_Write, 0, r0, ncols, rows, const_cast<char*>(piece.data()), ncols,
                         rows, GDT_Float64, 0, 0) != CE_None)
          failed();
        if (block_rows > 0 && (r0 + rows) % block_rows == 0 &&
            GDALFlushRasterCache(band) != CE_None)
          failed();
      });
  GDALDatasetH h = ds.release();
  GDALClose(h);  // flushes the last blocks; a failure there is trapped too
  if (trap.failed()) failed();
}

}  // namespace terrain

// Fuzzes the DEM reader through GDAL on in-memory files (ASCII grids and
// GeoTIFFs) and, for small rasters it accepts, the whole computation of a
// project; every 16th project is written into a scratch folder, so that the
// table and raster writers run too (writing costs more than computing). The
// first three bytes choose the channel threshold (1 to 256 rasters), the
// rasters per side of a grid cell (1 to 16) and the Kalvor mode, so that
// channels, banks and cells of every size run.

#include <cpl_vsi.h>
#include <gdal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "gdal_support.h"
#include "project.h"
#include "terrain_error.h"

namespace {

constexpr size_t kMaxRasters = 4096;
constexpr unsigned kWriteEvery = 16;

// The folder the projects are written to, removed when the fuzzer ends.
struct Scratch {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("terrain_dem_fuzz_" + std::to_string(::getpid()));
  Scratch() { std::filesystem::create_directories(dir); }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

// Only the drivers of the harness's inputs, and the one the warper works
// in, stay registered: probing every format would make each input slow.
void keep_few_drivers() {
  terrain::gdal::init();
  for (int i = GDALGetDriverCount() - 1; i >= 0; --i) {
    GDALDriverH d = GDALGetDriver(i);
    const std::string name = GDALGetDriverShortName(d);
    if (name == "AAIGrid" || name == "GTiff" || name == "MEM") continue;
    GDALDeregisterDriver(d);
    GDALDestroyDriver(d);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (keep_few_drivers(), true);
  (void)ready;
  if (size < 3) return 0;
  const char* path = "/vsimem/fuzz_dem";
  VSIFCloseL(VSIFileFromMemBuffer(path, const_cast<GByte*>(data + 3), size - 3, FALSE));
  try {
    // The size first, so that a large raster costs nothing.
    GDALDatasetH ds = GDALOpenEx(path, GDAL_OF_RASTER, nullptr, nullptr, nullptr);
    const bool small =
        ds && static_cast<size_t>(GDALGetRasterXSize(ds)) * GDALGetRasterYSize(ds) <= kMaxRasters;
    if (ds) GDALClose(ds);
    if (small) {
      terrain::Dem dem = terrain::read_dem(path);
      if (dem.z.size() <= kMaxRasters) {
        terrain::Settings s;
        s.mode = data[2] & 1 ? terrain::KalvorMode::kAmorphous : terrain::KalvorMode::kSquareGrid;
        s.pixels_per_cell = 1 + data[1] % 16;
        s.threshold_ha = (1 + data[0]) * dem.cellsize * dem.cellsize / 10000;
        const terrain::Project p = terrain::build_project(std::move(dem), s);
        static unsigned built = 0;
        if (built++ % kWriteEvery == 0) {
          static const Scratch scratch;
          terrain::write_project(p, scratch.dir / "project", true);
        }
      }
    }
  } catch (const terrain::TerrainError&) {
  }
  VSIUnlink(path);
  return 0;
}

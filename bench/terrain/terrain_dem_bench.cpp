// Writes the synthetic benchmark DEM as an ESRI ASCII grid and as a GeoTIFF
// and times reading each through GDAL, as terraingen --dem reads them. The
// files stay for timing the whole program, e.g.
//   hyperfine 'terraingen --dem DIR/bench.asc --out /tmp/p --force'
//   terrain_dem_bench [ROWS [COLS [DIR]]]   (default 4000 x 4000, in the temp folder)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dem.h"
#include "geotiff_files.h"
#include "synthetic_valley.h"
#include "timing.h"

namespace fs = std::filesystem;

namespace {

void write_ascii_grid(const terrain::Dem& dem, const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error(path.string() + ": cannot be created");
  std::fprintf(f, "ncols %d\nnrows %d\nxllcorner 0\nyllcorner 0\ncellsize %g\nNODATA_value -9999\n",
               dem.z.ncols, dem.z.nrows, dem.cellsize);
  for (int r = 0; r < dem.z.nrows; ++r) {
    for (int c = 0; c < dem.z.ncols; ++c) std::fprintf(f, c ? " %.2f" : "%.2f", dem.z.at(r, c));
    std::fputc('\n', f);
  }
  if (std::fclose(f) != 0) throw std::runtime_error(path.string() + ": writing failed");
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 4000;
  const int cols = argc > 2 ? std::atoi(argv[2]) : rows;
  const fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path();
  try {
    const terrain::Dem dem = terrain::synthetic_valley(rows, cols, 1);
    const fs::path asc = dir / "bench.asc", tif = dir / "bench.tif";
    write_ascii_grid(dem, asc);
    terrain::Georef geo;
    geo.transform = {0, dem.cellsize, 0, dem.cellsize * rows, 0, -dem.cellsize};
    terrain::write_geotiff(tif, geo, rows, cols, terrain::GeoTiffType::kFloat32, -9999,
                           [&](int r, int c) { return double{dem.z.at(r, c)}; });
    std::printf("DEM %d x %d: %s (%.0f MiB), %s (%.0f MiB)\n", rows, cols, asc.c_str(),
                fs::file_size(asc) / 1048576.0, tif.c_str(), fs::file_size(tif) / 1048576.0);
    for (const fs::path& p : {asc, tif}) {
      const auto t0 = std::chrono::steady_clock::now();
      const terrain::Dem read = terrain::read_dem(p.string());
      const double t = bench::seconds_since(t0);
      std::printf("  read %-9s %7.2f s   %.3f us per raster\n", p.extension().c_str(), t,
                  t / read.z.size() * 1e6);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "terrain_dem_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}

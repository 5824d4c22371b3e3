// Times the generation of a synthetic terrain project and reports peak
// memory against the size of the project's rasters.
//   terrain_bench [ROWS [COLS [DIR]]]   (default 4000 x 4000, in the temp folder)

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "project.h"
#include "synthetic_valley.h"

namespace fs = std::filesystem;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
// Bytes per raster of the binary rasters: relief, uparea, subwta, cell (4
// bytes each), flovec, bound, netw (1 byte each).
constexpr double kBinaryBytesPerRaster = 4 * 4 + 3 * 1;

double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;  // ru_maxrss is in kB on Linux
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 4000;
  const int cols = argc > 2 ? std::atoi(argv[2]) : rows;
  const fs::path out =
      argc > 3 ? fs::path(argv[3])
               : fs::temp_directory_path() / ("terrain_bench_" + std::to_string(::getpid()));
  try {
    auto t0 = std::chrono::steady_clock::now();
    terrain::Dem dem = terrain::synthetic_valley(rows, cols, 1);
    const double t_dem = seconds_since(t0);
    // The phases of build_project, timed one by one.
    t0 = std::chrono::steady_clock::now();
    terrain::check_dem(dem);
    terrain::Project p;
    p.source = dem.name;
    p.cellsize = dem.cellsize;
    p.drainage = terrain::drain(std::move(dem.z));
    const double t_drain = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    p.network = terrain::trace_network(p.drainage, 2000);
    const double t_net = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    p.kalvor = terrain::build_kalvor(p.drainage, p.network, terrain::KalvorMode::kSquareGrid, 40,
                                     p.cellsize);
    const double t_cells = seconds_since(t0);
    const double t_build = t_drain + t_net + t_cells;
    t0 = std::chrono::steady_clock::now();
    terrain::write_project(p, out, false);
    const double t_write = seconds_since(t0);

    uintmax_t bytes = 0;
    for (const auto& e : fs::directory_iterator(out)) bytes += e.file_size();
    const double n = static_cast<double>(rows) * cols;
    const double raster_mib = n * kBinaryBytesPerRaster / kMiB;
    const double peak = peak_rss_mib();
    std::printf("terrain project %d x %d: %zu watershed rasters, %zu channels, %zu cells\n", rows,
                cols, p.drainage.watershed_rasters, p.network.channels.size(),
                p.kalvor.cells.size());
    std::printf("  synthetic terrain   %7.2f s\n", t_dem);
    std::printf("  fill, D8, upslope   %7.2f s\n", t_drain);
    std::printf("  channel network     %7.2f s\n", t_net);
    std::printf("  Kalvor grid cells   %7.2f s\n", t_cells);
    std::printf("  writing the files   %7.2f s  (%.0f MiB in the directory)\n", t_write,
                bytes / kMiB);
    std::printf("  total               %7.2f s   %.2f us per raster\n", t_dem + t_build + t_write,
                (t_dem + t_build + t_write) / n * 1e6);
    std::printf("  peak memory         %7.0f MiB  = %.2f x the binary rasters (%.0f MiB)\n", peak,
                peak / raster_mib, raster_mib);
    fs::remove_all(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "terrain_bench: %s\n", e.what());
    std::error_code ignored;
    fs::remove_all(out, ignored);
    return 1;
  }
  return 0;
}

// Times the wsmap program, as a user runs it (a whole process, from start-up
// to the last file renamed into place), on a generated project of about
// 10,000 model cells, against the engine's run of the same watershed (the
// step before it in the chain).
//   wsmap_bench [ROWS [COLS [CELL]]]   (default 640 x 640, 6 rasters per cell side)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "prepare.h"
#include "project.h"
#include "synthetic_valley.h"
#include "timing.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 640;
  const int cols = argc > 2 ? std::atoi(argv[2]) : rows;
  const int cell = argc > 3 ? std::atoi(argv[3]) : 6;
  const fs::path base = fs::temp_directory_path() / ("wsmap_bench_" + std::to_string(::getpid()));
  fs::create_directories(base);
  try {
    terrain::Settings s;
    s.pixels_per_cell = cell;
    terrain::write_project(terrain::build_project(terrain::synthetic_valley(rows, cols, 3), s),
                           base / "project", false);
    wsprep::Options p;
    p.project = base / "project";
    p.out = base / "w.dat";
    p.landuse = "row-crops";
    p.soil = "B";
    const wsprep::Summary prepared = wsprep::prepare(p);
    const std::string engine = std::string(RILL_BINARY_DIR) + "/engine/stormcalc";
    const auto t_engine0 = std::chrono::steady_clock::now();
    const std::string cmd =
        "cd '" + base.string() + "' && '" + engine + "' w.dat 1 0 0 h >/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("stormcalc failed: " + cmd);
    const double t_engine = bench::seconds_since(t_engine0);

    const std::string map_cmd = "'" + std::string(WSMAP_PATH) + "' '" +
                                (base / "project").string() + "' '" + (base / "w.nps").string() +
                                "' --out '" + (base / "maps").string() + "' >/dev/null";
    constexpr int kRuns = 5;
    double best = 1e9, total = 0;
    for (int i = 0; i < kRuns; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      if (std::system(map_cmd.c_str()) != 0) throw std::runtime_error("wsmap failed: " + map_cmd);
      const double t = bench::seconds_since(t0);
      best = std::min(best, t);
      total += t;
    }
    std::printf("project %d x %d rasters, %zu model cells\n", rows, cols, prepared.model_cells);
    std::printf("stormcalc (with GIS file and hydrograph listing): %.3f s\n", t_engine);
    std::printf(
        "wsmap process, best of %d: %.3f s, mean %.3f s (%.1f us per model cell), %.2f x "
        "the engine run\n",
        kRuns, best, total / kRuns, 1e6 * best / static_cast<double>(prepared.model_cells),
        best / t_engine);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wsmap_bench: %s\n", e.what());
    fs::remove_all(base);
    return 1;
  }
  fs::remove_all(base);
  return 0;
}

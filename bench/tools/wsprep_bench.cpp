// Times wsprep on a generated terrain project against the generator itself
// on the same project, and reports wsprep's peak memory.
//   wsprep_bench [ROWS [COLS [CELL]]]   (default 4000 x 4000, 40 rasters per cell side)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "prepare.h"
#include "project.h"
#include "synthetic_valley.h"

namespace fs = std::filesystem;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 4000;
  const int cols = argc > 2 ? std::atoi(argv[2]) : rows;
  const int cell = argc > 3 ? std::atoi(argv[3]) : 40;
  const fs::path base = fs::temp_directory_path() / ("wsprep_bench_" + std::to_string(::getpid()));
  fs::create_directories(base);
  double t_gen = 0;
  // The generator runs in a child process, so that its memory does not count
  // against wsprep's peak below.
  const pid_t child = fork();
  if (child == 0) {
    try {
      terrain::Settings s;
      s.pixels_per_cell = cell;
      s.threshold_ha = 0;
      const auto t0 = std::chrono::steady_clock::now();
      terrain::write_project(terrain::build_project(terrain::synthetic_valley(rows, cols, 1), s),
                             base / "project", false);
      std::printf("terrain generator (synthetic %d x %d, cell %d): %.2f s\n", rows, cols, cell,
                  seconds_since(t0));
      std::fflush(stdout);
      std::_Exit(0);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "wsprep_bench: %s\n", e.what());
      std::_Exit(1);
    }
  }
  int status = 0;
  const auto t0 = std::chrono::steady_clock::now();
  waitpid(child, &status, 0);
  t_gen = seconds_since(t0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  try {
    wsprep::Options o;
    o.project = base / "project";
    o.out = base / "ws.dat";
    o.landuse = "row-crops";
    o.soil = "B";
    const auto t1 = std::chrono::steady_clock::now();
    const wsprep::Summary s = wsprep::prepare(o);
    const double t_prep = seconds_since(t1);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("wsprep: %zu Kalvor cells, %zu model cells, %.2f s, peak memory %.0f MiB\n",
                s.kalvor_cells, s.model_cells, t_prep, u.ru_maxrss / 1024.0);
    std::printf("wsprep / generator time: %.2f\n", t_prep / t_gen);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wsprep_bench: %s\n", e.what());
    fs::remove_all(base);
    return 1;
  }
  fs::remove_all(base);
  return 0;
}

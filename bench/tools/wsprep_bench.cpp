// Times wsprep against the terrain generator as a user runs them: each a
// whole process on the same synthetic project, generated once. Prints both
// times, their ratio and each program's peak memory.
//   wsprep_bench [ROWS [COLS [CELL [RUNS]]]]
//   (default 4000 x 4000, 40 rasters per cell side, wsprep run 3 times)

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "process_run.h"

namespace fs = std::filesystem;

// The generator runs first because every wsprep run reads the project folder it leaves. Both
// programs share one log, which run_process empties at each start.
int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 4000;
  const int cols = argc > 2 ? std::atoi(argv[2]) : rows;
  const int cell = argc > 3 ? std::atoi(argv[3]) : 40;
  // At least one run, so that times is not empty when the median is taken; atoi turns text that is
  // not a number into 0, which becomes 1 here.
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
  // The process id keeps benchmarks running at the same moment in separate folders.
  const fs::path base = fs::temp_directory_path() / ("wsprep_bench_" + std::to_string(::getpid()));
  fs::create_directories(base);
  const fs::path log = base / "log.txt";
  // Prints the log before deleting the folder that holds it, and returns the exit status for main
  // to pass on.
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "wsprep_bench: %s failed; its output:\n%s", what,
                 [&] {
                   std::string s;
                   // If the log cannot be opened the text stays empty, and the failure is still
                   // reported.
                   if (std::FILE* f = std::fopen(log.c_str(), "r")) {
                     char buf[4096];
                     for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
                     std::fclose(f);
                   }
                   return s;
                 }()
                     .c_str());
    fs::remove_all(base);
    return 1;
  };

  bench::ProcessRun gen;
  if (!bench::run_process(
          {TERRAINGEN_PATH, "--synthetic", std::to_string(rows) + "x" + std::to_string(cols),
           "--cell-size", std::to_string(cell), "--out", (base / "project").string()},
          log, gen))
    return fail("terraingen");
  std::printf("terraingen --synthetic %dx%d --cell-size %d: %.2f s, peak memory %.0f MiB\n", rows,
              cols, cell, gen.wall, gen.peak_mib);

  std::vector<double> times;
  double peak = 0;
  for (int k = 0; k < runs; ++k) {
    bench::ProcessRun prep;
    if (!bench::run_process(
            {WSPREP_PATH, (base / "project").string(), "--out", (base / "ws.dat").string(),
             "--landuse", "row-crops", "--soil", "B", "--report", (base / "cells.csv").string()},
            log, prep))
      return fail("wsprep");
    times.push_back(prep.wall);
    // The highest peak of the runs, not that of the median run.
    peak = std::max(peak, prep.peak_mib);
  }
  std::sort(times.begin(), times.end());
  // For an even number of runs this is the upper of the two middle times: 4 runs give times[2],
  // the third fastest.
  const double median = times[times.size() / 2];
  std::printf(
      "wsprep with --report, %d runs: fastest %.2f s, median %.2f s, slowest %.2f s, peak "
      "memory %.0f MiB\n",
      runs, times.front(), median, times.back(), peak);
  // Below 1 means that wsprep was quicker than the single generator run: 0.5 s against 2 s prints
  // 0.250.
  std::printf("wsprep / terraingen time: %.3f (median run)\n", median / gen.wall);
  fs::remove_all(base);
  return 0;
}

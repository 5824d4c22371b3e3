// Cost of reading a watershed and running loops 1a and 1b on generated
// watersheds of 10,000, 100,000 and 1,000,000 cells, and how the cost per
// cell grows with the watershed (near 1.0 means linear).
//
//   loops_bench [WSGEN] [DIR]
//
// WSGEN is the watershed generator (default: tools/wsgen/wsgen of this build
// tree), DIR a scratch folder for the generated files (default: the system's
// temporary folder). Console text of the run goes to /dev/null.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "erosion/loops.h"
#include "routing/source_cells.h"
#include "run/input_reader.h"
#include "run/run.h"
#include "run/stop.h"

#ifndef RILL_BINARY_DIR
#define RILL_BINARY_DIR "."
#endif

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Timing {
  int cells = 0;
  double read = 0;  // seconds
  double loop_1a = 0;
  double loop_1b = 0;
  double source_lists = 0;
  double total() const { return read + loop_1a + loop_1b + source_lists; }
};

bool time_run(const std::string& path, Timing& t) {
  stormcalc::Run run;
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink != nullptr) run.trace.out = sink;
  run.names.data = path;
  run.names.error_log = path + ".error.log";
  bool ok = true;
  try {
    std::FILE* data = std::fopen(path.c_str(), "r");
    if (data == nullptr) throw stormcalc::Stop(1, 0);
    Clock::time_point start = Clock::now();
    stormcalc::read_watershed(run, data);
    std::fclose(data);
    t.read = seconds_since(start);
    start = Clock::now();
    stormcalc::loop_1a(run);
    t.loop_1a = seconds_since(start);
    start = Clock::now();
    stormcalc::loop_1b(run);
    t.loop_1b = seconds_since(start);
    start = Clock::now();
    run.outlet_cell = stormcalc::SRC_CELLS(run, run.num_cells);
    t.source_lists = seconds_since(start);
    t.cells = run.num_cells;
  } catch (const stormcalc::Stop&) {
    ok = false;
  }
  run.trace.out = stdout;
  if (sink != nullptr) std::fclose(sink);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string wsgen = argc > 1 ? argv[1] : RILL_BINARY_DIR "/tools/wsgen/wsgen";
  const std::filesystem::path dir =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
  const int sizes[] = {10000, 100000, 1000000};

  std::vector<Timing> timings;
  std::printf("%10s %9s %9s %9s %9s %9s %12s %12s\n", "cells", "read s", "loop1a s", "loop1b s",
              "lists s", "total s", "ns per cell", "loops ns/cell");
  for (int n : sizes) {
    const std::string file = (dir / ("loops_bench_" + std::to_string(n) + ".dat")).string();
    const std::string command = "\"" + wsgen + "\" " + std::to_string(n) + " \"" + file + "\"";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "could not generate %d cells with: %s\n", n, command.c_str());
      return 1;
    }
    Timing t;
    const bool ok = time_run(file, t);
    std::filesystem::remove(file);
    if (!ok) {
      std::fprintf(stderr, "the run on %s stopped\n", file.c_str());
      return 1;
    }
    std::printf("%10d %9.3f %9.3f %9.3f %9.3f %9.3f %12.1f %12.1f\n", t.cells, t.read, t.loop_1a,
                t.loop_1b, t.source_lists, t.total(), t.total() / t.cells * 1e9,
                (t.loop_1a + t.loop_1b) / t.cells * 1e9);
    timings.push_back(t);
  }

  std::printf("\nper-cell cost ratio (1.0 = linear)\n");
  for (std::size_t i = 1; i < timings.size(); ++i) {
    const Timing& a = timings[i - 1];
    const Timing& b = timings[i];
    auto ratio = [&](double tb, double ta) { return (tb / b.cells) / (ta / a.cells); };
    std::printf("%d -> %d cells: loop1a %.2f  loop1b %.2f  read+loops %.2f\n", a.cells, b.cells,
                ratio(b.loop_1a, a.loop_1a), ratio(b.loop_1b, a.loop_1b),
                ratio(b.total(), a.total()));
  }
  return 0;
}

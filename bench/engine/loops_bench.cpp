// Cost of the whole model (reading, loops 1a and 1b, source lists, routing
// from the outlet, writing the results and GIS files) on generated watersheds of 10,000, 100,000
// and 1,000,000 cells: seconds per phase, peak memory per cell, the ratio of
// the run to a plain sequential read of the input file, and how the cost per
// cell grows with the watershed (near 1.0 means linear).
//
//   loops_bench [WSGEN] [DIR]
//
// WSGEN is the watershed generator (default: tools/wsgen/wsgen of this build
// tree), DIR a scratch folder for the generated files (default: the system's
// temporary folder). Console text of the run goes to /dev/null.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "input/input_reader.h"
#include "model/loops.h"
#include "model/route_walk.h"
#include "output/results.h"
#include "routing/receiving_cells.h"
#include "routing/source_cells.h"
#include "run/run.h"
#include "run/stop.h"
#include "timing.h"

#ifndef RILL_BINARY_DIR
#define RILL_BINARY_DIR "."
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  int cells = 0;
  double read = 0;  // seconds
  double loop_1a = 0;
  double loop_1b = 0;
  double source_lists = 0;
  double routing = 0;
  double results = 0;     // the results and GIS files, closed
  double plain_read = 0;  // seconds to read the file's bytes and nothing more
  double total() const { return read + loop_1a + loop_1b + source_lists + routing + results; }
};

// With `chain`, every cell drains into the next one and the last one out of
// the watershed: one path as long as the watershed, the deepest route there is.
bool time_run(const std::string& path, Timing& t, bool chain = false) {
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
    t.read = bench::seconds_since(start);
    for (int i = 1; chain && i <= run.num_cells; ++i) {
      run.cell(i).rec_cell = run.cell(i).col_number + 1;
      run.cell(i).rec_cell_division = 0;
    }
    // The receiving map is built once for both loops, as a run does; its
    // cost counts to loop 1a.
    {
      start = Clock::now();
      const stormcalc::ReceivingMap map(run);
      stormcalc::loop_1a(run, map);
      t.loop_1a = bench::seconds_since(start);
      start = Clock::now();
      stormcalc::loop_1b(run, map);
      t.loop_1b = bench::seconds_since(start);
    }
    start = Clock::now();
    run.outlet_cell = stormcalc::SRC_CELLS(run, run.num_cells);
    t.source_lists = bench::seconds_since(start);
    start = Clock::now();
    stormcalc::ROUTING(run, run.outlet_cell);
    t.routing = bench::seconds_since(start);
    start = Clock::now();
    std::FILE* results = std::fopen((path + ".nps").c_str(), "w");
    std::FILE* gis = std::fopen((path + ".gis").c_str(), "w");
    if (results == nullptr || gis == nullptr) throw stormcalc::Stop(1, 0);
    stormcalc::write_results(run, results, gis);
    std::fclose(results);
    std::fclose(gis);
    t.results = bench::seconds_since(start);
    t.cells = run.num_cells;
  } catch (const stormcalc::Stop&) {
    ok = false;
  }
  run.trace.flush();
  run.trace.out = stdout;
  if (sink != nullptr) std::fclose(sink);
  for (const char* suffix : {".nps", ".gis", ".error.log"}) std::filesystem::remove(path + suffix);
  return ok;
}

double plain_read_seconds(const std::string& path) {
  const Clock::time_point start = Clock::now();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  std::vector<char> block(1 << 20);
  while (std::fread(block.data(), 1, block.size(), f) == block.size()) {
  }
  std::fclose(f);
  return bench::seconds_since(start);
}

// Peak resident memory of this process so far, bytes.
double peak_memory_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string wsgen = argc > 1 ? argv[1] : RILL_BINARY_DIR "/tools/wsgen/wsgen";
  const std::filesystem::path dir =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
  const int sizes[] = {10000, 100000, 1000000};

  std::vector<Timing> timings;
  std::printf("%10s %8s %8s %8s %8s %8s %8s %8s %11s %12s %9s %10s\n", "cells", "read s",
              "loop1a s", "loop1b s", "lists s", "route s", "write s", "total s", "ns per cell",
              "loops ns/cell", "x read", "peak B/cell");
  for (int n : sizes) {
    const std::string file = (dir / ("loops_bench_" + std::to_string(n) + ".dat")).string();
    const std::string command = "\"" + wsgen + "\" " + std::to_string(n) + " \"" + file + "\"";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "could not generate %d cells with: %s\n", n, command.c_str());
      return 1;
    }
    Timing t;
    t.plain_read = plain_read_seconds(file);
    const bool ok = time_run(file, t);
    Timing chain;
    const bool chain_ok = n != sizes[2] || time_run(file, chain, true);
    std::filesystem::remove(file);
    if (!ok) {
      std::fprintf(stderr, "the run on %s stopped\n", file.c_str());
      return 1;
    }
    // Peak memory grows with the largest watershed so far, so the figure per
    // cell is that of the watershed just run (the sizes run in ascending order).
    std::printf("%10d %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %11.1f %12.1f %9.1f %10.0f\n",
                t.cells, t.read, t.loop_1a, t.loop_1b, t.source_lists, t.routing, t.results,
                t.total(), t.total() / t.cells * 1e9, (t.loop_1a + t.loop_1b) / t.cells * 1e9,
                t.plain_read > 0 ? t.total() / t.plain_read : 0.0, peak_memory_bytes() / t.cells);
    timings.push_back(t);
    if (n == sizes[2]) {
      if (!chain_ok) {
        std::fprintf(stderr, "the run of the chain of %d cells stopped\n", n);
        return 1;
      }
      std::printf(
          "%10s %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %11.1f   (one chain of %d cells)\n",
          "chain", chain.read, chain.loop_1a, chain.loop_1b, chain.source_lists, chain.routing,
          chain.results, chain.total(), chain.total() / chain.cells * 1e9, chain.cells);
    }
  }

  std::printf("\nper-cell cost ratio (1.0 = linear)\n");
  for (std::size_t i = 1; i < timings.size(); ++i) {
    const Timing& a = timings[i - 1];
    const Timing& b = timings[i];
    auto ratio = [&](double tb, double ta) { return (tb / b.cells) / (ta / a.cells); };
    std::printf(
        "%d -> %d cells: loop1a %.2f  loop1b %.2f  routing %.2f  write %.2f  whole run %.2f\n",
        a.cells, b.cells, ratio(b.loop_1a, a.loop_1a), ratio(b.loop_1b, a.loop_1b),
        ratio(b.routing, a.routing), ratio(b.results, a.results), ratio(b.total(), a.total()));
  }
  return 0;
}

// Cost of writing the results and GIS files of a generated watershed after
// its loops: seconds, nanoseconds per cell, megabytes written, and the ratio
// to copying the same bytes to a file (the cost of the formatting itself).
//
//   results_bench [CELLS] [WSGEN] [DIR]
//
// CELLS defaults to 200,000; WSGEN is the watershed generator (default:
// the wsgen of this build tree), DIR a scratch folder (default: the
// system's temporary folder). Console text of the run goes to /dev/null.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "erosion/loops.h"
#include "output/results.h"
#include "routing/source_cells.h"
#include "run/input_reader.h"
#include "run/run.h"
#include "run/stop.h"

#ifndef RILL_WSGEN
#define RILL_WSGEN "tools/wsgen/wsgen"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<char> read_all(const std::string& path) {
  std::vector<char> bytes(std::filesystem::file_size(path));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return {};
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  return bytes;
}

double copy_seconds(const std::vector<char>& bytes, const std::string& path) {
  const Clock::time_point start = Clock::now();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int cells = argc > 1 ? std::atoi(argv[1]) : 200000;
  const std::string wsgen = argc > 2 ? argv[2] : RILL_WSGEN;
  const std::filesystem::path dir =
      argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::temp_directory_path();
  const std::string stem = (dir / ("results_bench_" + std::to_string(cells))).string();
  const std::string data = stem + ".dat";
  const std::string command = "\"" + wsgen + "\" " + std::to_string(cells) + " \"" + data + "\"";
  if (cells <= 0 || std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "could not generate %d cells with: %s\n", cells, command.c_str());
    return 1;
  }

  stormcalc::Run run;
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink != nullptr) run.trace.out = sink;
  run.names.data = data;
  run.names.error_log = stem + ".error.log";
  double write = 0;
  try {
    std::FILE* in = std::fopen(data.c_str(), "r");
    if (in == nullptr) throw stormcalc::Stop(1, 0);
    stormcalc::read_watershed(run, in);
    std::fclose(in);
    stormcalc::loop_1a(run);
    stormcalc::loop_1b(run);
    run.outlet_cell = stormcalc::SRC_CELLS(run, run.num_cells);

    std::FILE* results = std::fopen((stem + ".nps").c_str(), "w");
    std::FILE* gis = std::fopen((stem + ".gis").c_str(), "w");
    if (results == nullptr || gis == nullptr) throw stormcalc::Stop(1, 0);
    const Clock::time_point start = Clock::now();
    stormcalc::write_results(run, results, gis);
    std::fclose(results);
    std::fclose(gis);
    write = seconds_since(start);
  } catch (const stormcalc::Stop&) {
    std::fprintf(stderr, "the run on %s stopped\n", data.c_str());
    return 1;
  }
  run.trace.out = stdout;
  if (sink != nullptr) std::fclose(sink);

  double copy = 0;
  double megabytes = 0;
  for (const char* suffix : {".nps", ".gis"}) {
    const std::vector<char> bytes = read_all(stem + suffix);
    megabytes += static_cast<double>(bytes.size()) / 1e6;
    copy += copy_seconds(bytes, stem + ".copy");
  }
  for (const char* suffix : {".dat", ".nps", ".gis", ".copy", ".error.log"}) {
    std::filesystem::remove(stem + suffix);
  }
  std::printf("%10s %9s %12s %9s %9s %12s\n", "cells", "write s", "ns per cell", "MB", "MB/s",
              "x plain copy");
  std::printf("%10d %9.3f %12.1f %9.1f %9.1f %12.1f\n", run.num_cells, write,
              write / run.num_cells * 1e9, megabytes, megabytes / write,
              copy > 0 ? write / copy : 0.0);
  return 0;
}

// Cost of writing the results and GIS files of a generated watershed after
// its loops: seconds, nanoseconds per cell, megabytes written, and the ratio
// to copying the same bytes to a file (the cost of the formatting itself).
// Each thread count is timed writing the files and writing to /dev/null
// (the formatting alone, no file system). The writes after the first find
// the pesticide values already per acre, which changes their digits, not
// their cost.
//
//   results_bench [CELLS] [WSGEN] [DIR] [THREADS...]
//
// CELLS defaults to 200,000; WSGEN is the watershed generator (default:
// the wsgen of this build tree), DIR a scratch folder (default: the
// system's temporary folder), THREADS the formatting thread counts (default:
// 1 and the machine's). Console text of the run goes to /dev/null.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "input/input_reader.h"
#include "model/loops.h"
#include "output/results.h"
#include "routing/source_cells.h"
#include "run/run.h"
#include "run/stop.h"
#include "timing.h"

#ifndef RILL_WSGEN
#define RILL_WSGEN "tools/wsgen/wsgen"
#endif

namespace {

using Clock = std::chrono::steady_clock;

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
  return bench::seconds_since(start);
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

  std::vector<unsigned> thread_counts;
  for (int k = 4; k < argc; ++k) thread_counts.push_back(static_cast<unsigned>(std::atoi(argv[k])));
  if (thread_counts.empty()) thread_counts = {1, std::thread::hardware_concurrency()};

  stormcalc::Run run;
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink != nullptr) run.trace.out = sink;
  run.names.data = data;
  run.names.error_log = stem + ".error.log";
  struct Timing {
    unsigned threads;
    double files;
    double formatting;
  };
  std::vector<Timing> timings;
  try {
    std::FILE* in = std::fopen(data.c_str(), "r");
    if (in == nullptr) throw stormcalc::Stop(1, 0);
    stormcalc::read_watershed(run, in);
    std::fclose(in);
    stormcalc::loop_1a(run);
    stormcalc::loop_1b(run);
    run.outlet_cell = stormcalc::SRC_CELLS(run, run.num_cells);

    for (unsigned threads : thread_counts) {
      Timing t{threads, 0, 0};
      std::FILE* results = std::fopen((stem + ".nps").c_str(), "w");
      std::FILE* gis = std::fopen((stem + ".gis").c_str(), "w");
      if (results == nullptr || gis == nullptr) throw stormcalc::Stop(1, 0);
      Clock::time_point start = Clock::now();
      stormcalc::write_results(run, results, gis, threads);
      std::fclose(results);
      std::fclose(gis);
      t.files = bench::seconds_since(start);

      std::FILE* null_results = std::fopen("/dev/null", "w");
      std::FILE* null_gis = std::fopen("/dev/null", "w");
      if (null_results == nullptr || null_gis == nullptr) throw stormcalc::Stop(1, 0);
      start = Clock::now();
      stormcalc::write_results(run, null_results, null_gis, threads);
      std::fclose(null_results);
      std::fclose(null_gis);
      t.formatting = bench::seconds_since(start);
      timings.push_back(t);
    }
  } catch (const stormcalc::Stop&) {
    std::fprintf(stderr, "the run on %s stopped\n", data.c_str());
    return 1;
  }
  run.trace.flush();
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
  std::printf("%10s %8s %9s %12s %9s %9s %12s %12s\n", "cells", "threads", "write s", "ns per cell",
              "MB", "MB/s", "x plain copy", "to null s");
  for (const Timing& t : timings) {
    std::printf("%10d %8u %9.3f %12.1f %9.1f %9.1f %12.1f %12.3f\n", run.num_cells, t.threads,
                t.files, t.files / run.num_cells * 1e9, megabytes, megabytes / t.files,
                copy > 0 ? t.files / copy : 0.0, t.formatting);
  }
  std::printf("plain copy of the same bytes: %.3f s\n", copy);
  return 0;
}

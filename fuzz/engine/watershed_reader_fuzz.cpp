// Any bytes as a watershed input file, run through the whole model (reader,
// both cell passes, source lists, routing) and its outputs (results, GIS,
// verification tables where the cell count allows, binary record files),
// written to a scratch folder: the run either completes or stops with a
// message; it never crashes, hangs or reads out of bounds.
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "erosion/loops.h"
#include "output/results.h"
#include "output/verification_tables.h"
#include "routing/routing.h"
#include "routing/source_cells.h"
#include "run/input_reader.h"
#include "run/output_file.h"
#include "run/output_names.h"
#include "run/run.h"
#include "run/stop.h"

namespace {

// Cells up to which the binary record files are written: a fuzzed cell count
// of a million would otherwise write hundreds of megabytes per input.
constexpr int32_t kRecordedCells = 64;
constexpr int32_t kTableCells = 8;

// The folder of this process's outputs, removed when the process ends (the
// path is never destroyed, so the exit handler can still read it).
const std::string& scratch() {
  static const std::string* dir = [] {
    char pattern[] = "/tmp/watershed-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) __builtin_trap();
    return new std::string(made);
  }();
  static const bool cleanup = std::atexit([] {
                                std::error_code ec;
                                std::filesystem::remove_all(*dir, ec);
                              }) == 0;
  (void)cleanup;
  return *dir;
}

void open_tables(stormcalc::Run& run) {
  static const char* const kSuffix[] = {"", "vt1", "vt2", "vt3"};
  for (int k = 1; k <= 3; ++k) {
    run.trace.set_a(k, 1);
    run.names.table[k] = stormcalc::output_name(run.names.data, kSuffix[k]);
    run.files.table[k] = stormcalc::create_output(run, run.names.table[k], "w+");
  }
  stormcalc::write_table_headers(run);
}

void drop_record_files(stormcalc::FileNames& n) {
  for (std::string* name : {&n.cell_hydrology, &n.routed_hydrology, &n.cell_source,
                            &n.routed_source, &n.cell_pesticide, &n.routed_pesticide}) {
    name->clear();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  std::vector<char> text(data, data + size);
  std::FILE* file = size > 0 ? fmemopen(text.data(), size, "rb") : std::tmpfile();
  if (file == nullptr) return 0;
  stormcalc::Run run;
  run.names.data = scratch() + "/fuzz.dat";
  run.names.error_log = "/dev/null";  // pesticide reports are written even with checks off
  run.trace.out = sink;
  run.trace.set_a(1, 1);  // the water table entries as well
  try {
    stormcalc::read_watershed(run, file);
    // What was read is consistent: N + 2 slots, lists bounded by the input.
    if (run.cells.size() != static_cast<std::size_t>(run.num_cells) + 2) __builtin_trap();
    if (run.num_cells > kRecordedCells) drop_record_files(run.names);
    if (run.num_cells <= kTableCells) open_tables(run);
    stormcalc::loop_1a(run);
    stormcalc::loop_1b(run);
    run.outlet_cell = stormcalc::SRC_CELLS(run, run.num_cells);
    stormcalc::ROUTING(run, run.outlet_cell);
    // A completed run leaves numbers in what the results show of each cell.
    for (int i = 1; i <= run.num_cells; ++i) {
      const stormcalc::COLLUMN_INFO& c = run.cell(i);
      if (!std::isfinite(c.routing.volume_out) || !std::isfinite(c.routing.peak_out)) {
        __builtin_trap();
      }
      for (int k = 1; k <= stormcalc::kParticleClasses; ++k) {
        if (!std::isfinite(c.runoff.sediment_yield[k])) __builtin_trap();
      }
    }
    run.names.results = stormcalc::output_name(run.names.data, "nps");
    run.names.gis = stormcalc::output_name(run.names.data, "gis");
    run.files.results = stormcalc::create_output(run, run.names.results, "w");
    run.files.gis = stormcalc::create_output(run, run.names.gis, "w");
    stormcalc::write_results(run, run.files.results.get(), run.files.gis.get());
    stormcalc::close_output(run, run.files.results, run.names.results);
    stormcalc::close_output(run, run.files.gis, run.names.gis);
    if (run.num_cells <= kTableCells) stormcalc::write_verification_tables(run);
  } catch (const stormcalc::Stop& stop) {
    if (stop.status() != 1) __builtin_trap();
  }
  std::fclose(file);
  return 0;
}

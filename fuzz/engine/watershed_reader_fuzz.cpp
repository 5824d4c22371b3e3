// Any bytes as a watershed input file, run through the whole model (reader,
// both cell passes, source lists, routing): the run either completes or stops
// with a message; it never crashes, hangs or reads out of bounds.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "erosion/loops.h"
#include "routing/routing.h"
#include "routing/source_cells.h"
#include "run/input_reader.h"
#include "run/run.h"
#include "run/stop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  std::vector<char> text(data, data + size);
  std::FILE* file = size > 0 ? fmemopen(text.data(), size, "rb") : std::tmpfile();
  if (file == nullptr) return 0;
  stormcalc::Run run;
  run.names.data = "fuzz.dat";
  run.names.error_log = "/dev/null";  // pesticide reports are written even with checks off
  run.trace.out = sink;
  run.trace.set_a(1, 1);  // the water table entries as well
  try {
    stormcalc::read_watershed(run, file);
    // What was read is consistent: N + 2 slots, lists bounded by the input.
    if (run.cells.size() != static_cast<std::size_t>(run.num_cells) + 2) __builtin_trap();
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
  } catch (const stormcalc::Stop& stop) {
    if (stop.status() != 1) __builtin_trap();
  }
  std::fclose(file);
  return 0;
}

// Any bytes as a watershed input file: the reader either fills the records or
// stops with a message; it never crashes, hangs or reads out of bounds.
#include <cstdint>
#include <cstdio>
#include <vector>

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
  run.trace.out = sink;
  run.trace.set_a(1, 1);  // the water table entries as well
  try {
    stormcalc::read_watershed(run, file);
    // What was read is consistent: N + 2 slots, lists bounded by the input.
    if (run.cells.size() != static_cast<std::size_t>(run.num_cells) + 2) __builtin_trap();
  } catch (const stormcalc::Stop& stop) {
    if (stop.status() != 1) __builtin_trap();
  }
  std::fclose(file);
  return 0;
}

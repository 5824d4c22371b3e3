// Any bytes as DEBUG.FLG: the switches are read without crashing.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "input/debug_flags.h"
#include "run/trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  std::FILE* file = size > 0 ? fmemopen(text.data(), size, "rb") : std::tmpfile();
  if (file == nullptr) return 0;
  stormcalc::Trace trace;
  stormcalc::read_debug_flags(trace, file);
  std::fclose(file);
  return 0;
}

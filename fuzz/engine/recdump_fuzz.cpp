// Any bytes as each kind of binary record file: recdump prints them or
// refuses them, without crashing.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "record_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) return 0;
  for (const char* kind : {"hyd", "hyr", "src", "dep", "pst", "psr"}) {
    recdump::dump_bytes(std::vector<unsigned char>(data, data + size), kind, "fuzz", sink, sink);
  }
  return 0;
}

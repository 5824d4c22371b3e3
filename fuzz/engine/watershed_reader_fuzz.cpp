// Any bytes as a watershed input file, run through the real driver as the
// program runs it (switches, DEBUG.FLG traces and verification tables,
// error.log, listings, binary records, results and GIS files), in a scratch
// folder of this process: the run either completes or stops with status 1;
// it never crashes, hangs or reads out of bounds, and it leaves no hidden
// file behind.
//
// Input: two option bytes, the data file, and optionally a byte 0x1e
// followed by the text of DEBUG.FLG.
//   option byte 1: bits 0-1 reader threads (1, 2, 4 or its own), bits 2-3
//     the reader's stretch (64, 512 or 4096 bytes, or its own), bits 4-5
//     writer threads (1, 2, 4 or its own), bits 6-7 cells per writer chunk
//     (1, 2, 5 or its own), so that the threaded paths run on small inputs;
//   option byte 2: bit 0 the GIS switch, bit 1 source accounting, bit 2
//     the sediment traces (S), bit 3 the hydrograph listings (h).
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/driver.h"
#include "run/run.h"
#include "run/stop.h"

namespace {

namespace fs = std::filesystem;

constexpr char kDebugFlagsMark = '\x1e';

// This process's folder, which takes DEBUG.FLG and error.log too (the
// current directory stays, so that libFuzzer's relative paths hold), removed
// when the process ends (the path is never destroyed, so the exit handler
// can still read it).
const std::string& scratch() {
  static const std::string* dir = [] {
    char pattern[] = "/tmp/watershed-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) __builtin_trap();
    return new std::string(made);
  }();
  static const bool cleanup = std::atexit([] {
                                std::error_code ec;
                                fs::remove_all(*dir, ec);
                              }) == 0;
  (void)cleanup;
  return *dir;
}

std::string in_scratch(const char* name) {
  return scratch() + "/" + name;
}

void write_file(const std::string& name, std::string_view text) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) __builtin_trap();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void set_sharing(stormcalc::WorkSharing& s, uint8_t options) {
  static const int kThreads[] = {1, 2, 4, 0};
  static const std::size_t kStretch[] = {64, 512, 4096, 0};
  static const int kChunkCells[] = {1, 2, 5, 0};
  s.read_threads = kThreads[options & 3];
  s.read_chunk_bytes = kStretch[(options >> 2) & 3];
  s.write_threads = static_cast<unsigned>(kThreads[(options >> 4) & 3]);
  s.write_chunk_cells = kChunkCells[(options >> 6) & 3];
}

std::vector<std::string> arguments(uint8_t switches) {
  std::vector<std::string> args = {"stormcalc", in_scratch("fuzz.dat"), (switches & 1) ? "1" : "0",
                                   "0", (switches & 2) ? "1" : "0"};
  if (switches & 4) args.emplace_back("S");
  if (switches & 8) args.emplace_back("h");
  return args;
}

// A finished run, stopped or not, leaves only whole files under their names.
void require_no_hidden_files() {
  for (const fs::directory_entry& e : fs::directory_iterator(scratch())) {
    if (e.path().filename().string().find(".partial-") != std::string::npos) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  if (size < 2) return 0;
  const uint8_t sharing = data[0];
  const uint8_t switches = data[1];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t mark = rest.find(kDebugFlagsMark);
  write_file(in_scratch("fuzz.dat"), rest.substr(0, mark));
  std::error_code ec;
  if (mark == std::string_view::npos) {
    fs::remove(in_scratch("DEBUG.FLG"), ec);
  } else {
    write_file(in_scratch("DEBUG.FLG"), rest.substr(mark + 1));
  }

  {
    stormcalc::Run run;
    run.trace.out = sink;
    run.names.debug_flags = in_scratch("DEBUG.FLG");
    run.names.error_log = in_scratch("error.log");
    set_sharing(run.sharing, sharing);
    int status = 0;
    try {
      status = stormcalc::run_stormcalc(run, arguments(switches));
      // A completed run has put its results in place.
      if (!fs::is_regular_file(in_scratch("fuzz.nps"), ec)) __builtin_trap();
    } catch (const stormcalc::Stop& stop) {
      status = stop.status();
    }
    if (status != 0 && status != 1) __builtin_trap();
  }
  require_no_hidden_files();
  return 0;
}

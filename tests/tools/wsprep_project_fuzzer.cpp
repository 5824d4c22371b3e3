// Fuzzes wsprep's reading of a terrain project: a small generated project
// with one of the files wsprep reads damaged per input, then the watershed
// file written. The first byte chooses the file and how it is damaged (the
// rest of the input replaces it whole, overwrites it from an offset given by
// the next two bytes, or is inserted there); the file is restored after the
// run. Any refusal must be a PrepError.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "prep_error.h"
#include "prepare.h"
#include "project.h"
#include "synthetic_valley.h"
#include "terrain_error.h"

namespace fs = std::filesystem;

namespace {

const char* const kFiles[] = {"karvencnt.inp", "Kalvor_Cell.dat", "Kalvor_Reach.dat",
                              "flowgraf.rpt",  "cell.out",        "flovec.out",
                              "relief.out",    "netw.out",        "relief.tif"};
constexpr size_t kFileCount = std::size(kFiles);

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A scratch folder with the terrain project and its files' original bytes,
// removed when the fuzzer ends.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("wsprep_project_fuzz_" + std::to_string(::getpid()));
  std::string original[kFileCount];
  Scratch() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    terrain::Settings s;
    s.pixels_per_cell = 4;
    terrain::write_project(terrain::build_project(terrain::synthetic_valley(14, 12, 5), s),
                           dir / "project", false);
    for (size_t f = 0; f < kFileCount; ++f) original[f] = slurp(dir / "project" / kFiles[f]);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

void put(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Scratch& s = scratch();
  const size_t f = data[0] % kFileCount;
  const int how = data[0] / kFileCount % 3;
  const std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::string& was = s.original[f];
  std::string damaged = bytes;
  if (how > 0) {
    const size_t at = std::min(was.size(), size_t{data[1]} | size_t{data[2]} << 8);
    damaged = was;
    if (how == 1)
      damaged.replace(at, std::min(bytes.size(), was.size() - at), bytes);
    else
      damaged.insert(at, bytes);
  }
  const fs::path file = s.dir / "project" / kFiles[f];
  put(file, damaged);
  wsprep::Options o;
  o.project = s.dir / "project";
  o.out = s.dir / "ws.dat";
  o.report = s.dir / "cells.csv";
  o.landuse = "row-crops";
  o.soil = "B";
  try {
    wsprep::prepare(o);
  } catch (const wsprep::PrepError&) {
  }
  put(file, was);
  return 0;
}

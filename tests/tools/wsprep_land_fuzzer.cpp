// Fuzzes wsprep's land tables and land rasters: the input is split at its
// first NUL byte into a CSV table and an ASCII grid of class codes. The table
// replaces the default of its kind; the grid is laid over a small fixed
// terrain project as a land-use raster, then as a soil raster, and the
// watershed file is written. Any refusal must be a PrepError.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "prep_error.h"
#include "prepare.h"
#include "project.h"
#include "synthetic_valley.h"
#include "terrain_error.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder with the terrain project, removed when the fuzzer ends.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("wsprep_fuzz_" + std::to_string(::getpid()));
  Scratch() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    terrain::Settings s;
    s.pixels_per_cell = 4;
    terrain::write_project(terrain::build_project(terrain::synthetic_valley(12, 10, 3), s),
                           dir / "project", false);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

const fs::path& scratch() {
  static const Scratch s;
  return s.dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t cut = in.find('\0');
  const std::string_view table = in.substr(0, cut);
  const std::string_view grid = cut == std::string_view::npos ? "" : in.substr(cut + 1);
  const fs::path& dir = scratch();
  std::ofstream(dir / "table.csv", std::ios::binary) << table;
  std::ofstream(dir / "land.asc", std::ios::binary) << grid;
  for (int as_soil = 0; as_soil < 2; ++as_soil) {
    wsprep::Options o;
    o.project = dir / "project";
    o.out = dir / "ws.dat";
    o.tables = {dir / "table.csv"};
    o.landuse = "row-crops";
    o.soil = "B";
    if (as_soil) {
      o.soil.clear();
      o.soil_raster = dir / "land.asc";
    } else {
      o.landuse.clear();
      o.landuse_raster = dir / "land.asc";
    }
    try {
      wsprep::prepare(o);
    } catch (const wsprep::PrepError&) {
    }
  }
  return 0;
}

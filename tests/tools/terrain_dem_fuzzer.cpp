// Fuzzes the ASCII grid reader and, for small grids it accepts, the whole
// computation of a project in both Kalvor modes (files are not written).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "project.h"
#include "terrain_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kMaxRasters = 4096;
  try {
    terrain::Dem dem = terrain::parse_ascii_grid(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.asc");
    if (dem.z.size() > kMaxRasters) return 0;
    for (auto mode : {terrain::KalvorMode::kSquareGrid, terrain::KalvorMode::kAmorphous}) {
      terrain::Settings s;
      s.mode = mode;
      terrain::build_project(dem, s);
    }
  } catch (const terrain::TerrainError&) {
  }
  return 0;
}

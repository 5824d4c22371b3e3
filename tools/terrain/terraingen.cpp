// terraingen: writes a complete terrain working directory for the viewer
// from an ESRI ASCII grid or from a seeded synthetic valley.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "project.h"
#include "synthetic_valley.h"
#include "terrain_error.h"

namespace {

constexpr const char* kUsage =
    "usage: terraingen (--dem FILE.asc | --synthetic ROWSxCOLS [--seed N] [--raster-size M])\n"
    "                  --out DIR [--mode grid|amorph] [--threshold-ha HA] [--cell-size P]\n"
    "                  [--force]\n"
    "  --dem FILE.asc     ESRI ASCII grid of elevations in metres\n"
    "  --synthetic RxC    seeded synthetic valley of R rows and C columns\n"
    "  --seed N           seed of the synthetic valley (default 1)\n"
    "  --raster-size M    raster side of the synthetic valley in metres (default 30)\n"
    "  --out DIR          working directory to write (replaced only with --force)\n"
    "  --mode grid|amorph Kalvor square grid cells (default) or amorphous subareas\n"
    "  --threshold-ha HA  critical source area of a channel in hectares\n"
    "                     (default 1 % of the watershed)\n"
    "  --cell-size P      rasters per side of a Kalvor grid cell (default: about 300 cells)\n"
    "  --force            replace DIR when it was written by terraingen\n";

[[noreturn]] void usage_error(const std::string& what) {
  std::fprintf(stderr, "terraingen: %s\n%s", what.c_str(), kUsage);
  std::exit(2);
}

double to_double(const std::string& flag, const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0') usage_error(flag + " needs a number, not '" + text + "'");
  return v;
}

long to_long(const std::string& flag, const std::string& text) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') usage_error(flag + " needs a whole number, not '" + text + "'");
  return v;
}

// A whole number that must fit an int; a larger one is refused, not wrapped.
int to_int(const std::string& flag, const std::string& text) {
  const long v = to_long(flag, text);
  if (v < INT_MIN || v > INT_MAX) usage_error(flag + " is out of range: '" + text + "'");
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dem_path, out, synthetic;
  long seed = 1;
  double raster_size = 30;
  bool force = false;
  terrain::Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage_error(flag + " needs a value");
      return argv[++i];
    };
    if (flag == "--dem")
      dem_path = value();
    else if (flag == "--synthetic")
      synthetic = value();
    else if (flag == "--seed")
      seed = to_long(flag, value());
    else if (flag == "--raster-size")
      raster_size = to_double(flag, value());
    else if (flag == "--out")
      out = value();
    else if (flag == "--threshold-ha")
      settings.threshold_ha = to_double(flag, value());
    else if (flag == "--cell-size")
      settings.pixels_per_cell = to_int(flag, value());
    else if (flag == "--force")
      force = true;
    else if (flag == "--mode") {
      const std::string m = value();
      if (m == "grid")
        settings.mode = terrain::KalvorMode::kSquareGrid;
      else if (m == "amorph")
        settings.mode = terrain::KalvorMode::kAmorphous;
      else
        usage_error("--mode is grid or amorph, not '" + m + "'");
    } else if (flag == "--help" || flag == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      usage_error("unknown option '" + flag + "'");
    }
  }
  if (dem_path.empty() == synthetic.empty()) usage_error("give either --dem or --synthetic");
  if (out.empty()) usage_error("--out is required");

  try {
    terrain::Dem dem;
    if (!dem_path.empty()) {
      dem = terrain::read_ascii_grid(dem_path);
    } else {
      const size_t x = synthetic.find('x');
      if (x == std::string::npos) usage_error("--synthetic needs ROWSxCOLS, e.g. 4000x4000");
      const int rows = to_int("--synthetic", synthetic.substr(0, x));
      const int cols = to_int("--synthetic", synthetic.substr(x + 1));
      dem = terrain::synthetic_valley(rows, cols, static_cast<uint32_t>(seed), raster_size);
    }
    const terrain::Project project = terrain::build_project(std::move(dem), settings);
    terrain::write_project(project, out, force);
    std::printf(
        "terraingen: wrote %s: %d x %d rasters, watershed %zu rasters, %zu channels, %zu cells\n",
        out.c_str(), project.drainage.code.nrows, project.drainage.code.ncols,
        project.drainage.watershed_rasters, project.network.channels.size(),
        project.kalvor.cells.size());
    return 0;
  } catch (const terrain::TerrainError& e) {
    std::fprintf(stderr, "terraingen: %s\n", e.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "terraingen: not enough memory for this terrain\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "terraingen: %s\n", e.what());
  }
  return 1;
}

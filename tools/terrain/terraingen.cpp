// terraingen: writes a complete terrain working directory for the viewer
// from a DEM in any raster format GDAL reads or from a seeded synthetic valley.

#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>

#include "project.h"
#include "synthetic_valley.h"
#include "terrain_error.h"

namespace {

constexpr const char* kUsage =
    "usage: terraingen (--dem FILE [--no-reproject] | --synthetic ROWSxCOLS [--seed N]\n"
    "                  [--raster-size M]) --out DIR [--mode grid|amorph] [--threshold-ha HA]\n"
    "                  [--cell-size P] [--force]\n"
    "  --dem FILE         DEM in any raster format GDAL reads (GeoTIFF, ASCII grid, .hgt,\n"
    "                     .img, ...): band 1, elevations in metres or feet; a DEM in degrees\n"
    "                     is reprojected to the UTM zone of its centre\n"
    "  --no-reproject     refuse a DEM in degrees instead of reprojecting it\n"
    "  --synthetic RxC    seeded synthetic valley of R rows and C columns\n"
    "  --seed N           seed of the synthetic valley (default 1)\n"
    "  --raster-size M    raster side of the synthetic valley in metres (default 30)\n"
    "  --out DIR          working directory to write (replaced only with --force)\n"
    "  --mode grid|amorph Kalvor square grid cells (default) or amorphous subareas\n"
    "  --threshold-ha HA  critical source area of a channel in hectares, more than 0\n"
    "                     (default 1 % of the watershed)\n"
    "  --cell-size P      rasters per side of a Kalvor grid cell, at least 1\n"
    "                     (default: about 300 cells)\n"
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

// What a run holds per raster at its peak (elevations, flow codes, upslope
// areas, channel and cell rasters and the work arrays of the fill), measured
// on synthetic valleys of 2000 and 4000 rasters a side.
constexpr double kBytesPerRaster = 30;
// From this size on the run takes seconds: it says how far it is.
constexpr double kLargeRasters = 4e6;

// Raster sides a terrain model is made with; beyond them the results hold,
// but the user may have given the wrong unit.
constexpr double kLeastUsualRasterM = 0.01, kMostUsualRasterM = 10000;
// karvencnt.inp gives the raster size to the millimetre: below half of one
// the project would record a raster of 0 m. No raster is wider than the Earth.
constexpr double kLeastRasterM = 0.0005, kMostRasterM = 4e7;

// Memory the run may take: what the machine has available, and no more than
// the address space it is allowed.
double memory_available() {
  double avail = -1;
  std::ifstream meminfo("/proc/meminfo");
  for (std::string key; meminfo >> key;) {
    double kb = 0;
    meminfo >> kb;
    if (key == "MemAvailable:") avail = kb * 1024;
    meminfo.ignore(64, '\n');
  }
  if (avail < 0) {
    const long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && size > 0) avail = static_cast<double>(pages) * size;
  }
  rlimit as{};
  if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) {
    const double limit = static_cast<double>(as.rlim_cur);
    avail = avail < 0 ? limit : std::min(avail, limit);
  }
  return avail;
}

std::string gigabytes(double bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f GB", bytes / 1e9);
  return buf;
}

// Says what a large terrain takes, and refuses up front one the machine
// cannot hold rather than failing or swapping after minutes.
void check_memory(int rows, int cols) {
  const double rasters = static_cast<double>(rows) * cols;
  const double need = rasters * kBytesPerRaster;
  const double avail = memory_available();
  if (avail > 0 && need > avail)
    throw terrain::TerrainError("a terrain of " + std::to_string(rows) + " x " +
                                std::to_string(cols) + " rasters needs about " + gigabytes(need) +
                                " of memory, and " + gigabytes(avail) +
                                " is available; it is not started");
  if (rasters >= kLargeRasters) {
    std::printf("terraingen: %d x %d rasters: about %s of memory (%s available)\n", rows, cols,
                gigabytes(need).c_str(), avail > 0 ? gigabytes(avail).c_str() : "unknown");
    std::fflush(stdout);
  }
}

// A raster size the project cannot record is refused; an unusual one warned of.
void check_raster_size(double m) {
  char buf[240];
  if (!(m >= kLeastRasterM && m <= kMostRasterM)) {
    std::snprintf(buf, sizeof buf,
                  "the raster size is %g m; the project records it to the millimetre, so it "
                  "must be at least 0.0005 m, and no raster is wider than the Earth (40000 km)",
                  m);
    throw terrain::TerrainError(buf);
  }
  if (m < kLeastUsualRasterM || m > kMostUsualRasterM) {
    std::snprintf(buf, sizeof buf,
                  "terraingen: warning: the raster size is %g m, outside the 1 cm to 10 km of "
                  "terrain models; check the unit of the DEM\n",
                  m);
    std::fputs(buf, stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string dem_path, out, synthetic;
  long seed = 1;
  double raster_size = 30;
  bool force = false;
  terrain::DemOptions dem_options;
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
    else if (flag == "--no-reproject")
      dem_options.reproject = false;
    else if (flag == "--threshold-ha") {
      // 0 stands for the default inside; on the command line it is a mistake.
      settings.threshold_ha = to_double(flag, value());
      if (settings.threshold_ha == 0) usage_error("--threshold-ha must be more than 0 ha");
    } else if (flag == "--cell-size") {
      settings.pixels_per_cell = to_int(flag, value());
      if (settings.pixels_per_cell == 0) usage_error("--cell-size must be at least 1 raster");
    } else if (flag == "--force")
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
    // Refused before the terrain is read and computed, not after.
    terrain::check_project_target(out, force);
    terrain::Dem dem;
    dem_options.before_reading = check_memory;
    if (!dem_path.empty()) {
      dem = terrain::read_dem(dem_path, dem_options);
      for (const std::string& note : dem.geo.notes)
        std::printf("terraingen: %s: %s\n", dem_path.c_str(), note.c_str());
    } else {
      const size_t x = synthetic.find('x');
      if (x == std::string::npos) usage_error("--synthetic needs ROWSxCOLS, e.g. 4000x4000");
      const int rows = to_int("--synthetic", synthetic.substr(0, x));
      const int cols = to_int("--synthetic", synthetic.substr(x + 1));
      if (rows >= 3 && cols >= 3 && rows <= terrain::kMaxRasterSide &&
          cols <= terrain::kMaxRasterSide)
        check_memory(rows, cols);
      dem = terrain::synthetic_valley(rows, cols, static_cast<uint32_t>(seed), raster_size);
    }
    check_raster_size(dem.cellsize);
    if (static_cast<double>(dem.z.nrows) * dem.z.ncols >= kLargeRasters)
      settings.progress = [](const char* phase) {
        std::printf("terraingen: %s\n", phase);
        std::fflush(stdout);
      };
    const terrain::Project project = terrain::build_project(std::move(dem), settings);
    if (settings.progress) settings.progress(("writing " + out).c_str());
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

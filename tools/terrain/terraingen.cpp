// terraingen: writes a complete terrain working directory for the viewer
// from a DEM in any raster format GDAL reads or from a seeded synthetic valley.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "command_line.h"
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

// The terrain a run is asked for and where its project goes.
struct Request {
  std::string dem_path, out;
  int rows = 0, cols = 0;  // of the synthetic valley, when there is no DEM
  long seed = 1;
  double raster_size = 30;
  bool force = false;
  terrain::DemOptions dem_options;
  terrain::Settings settings;
};

Request parse_command_line(int argc, char** argv) {
  Request q;
  tools::CommandLine cli("terraingen", kUsage, 2);
  std::string synthetic, mode;
  bool no_reproject = false;
  cli.text("--dem", q.dem_path);
  cli.text("--synthetic", synthetic);
  cli.whole<long>("--seed", q.seed);
  cli.number("--raster-size", q.raster_size);
  cli.text("--out", q.out);
  cli.flag("--no-reproject", no_reproject);
  // 0 stands for the default inside; on the command line it is a mistake.
  cli.number(
      "--threshold-ha", q.settings.threshold_ha, [](double ha) { return ha > 0; },
      "--threshold-ha must be more than 0 ha");
  cli.whole<int>(
      "--cell-size", q.settings.pixels_per_cell, [](int p) { return p >= 1; },
      "--cell-size must be at least 1 raster");
  cli.flag("--force", q.force);
  cli.text("--mode", mode);
  cli.parse(argc, argv);
  q.dem_options.reproject = !no_reproject;
  if (mode == "amorph")
    q.settings.mode = terrain::KalvorMode::kAmorphous;
  else if (!mode.empty() && mode != "grid")
    cli.usage_error("--mode is grid or amorph, not '" + mode + "'");
  if (q.dem_path.empty() == synthetic.empty()) cli.usage_error("give either --dem or --synthetic");
  if (q.out.empty()) cli.usage_error("--out is required");
  if (!synthetic.empty()) {
    const size_t x = synthetic.find('x');
    if (x == std::string::npos) cli.usage_error("--synthetic needs ROWSxCOLS, e.g. 4000x4000");
    try {
      q.rows = tools::to_whole<int>("--synthetic", synthetic.substr(0, x));
      q.cols = tools::to_whole<int>("--synthetic", synthetic.substr(x + 1));
    } catch (const tools::UsageError& e) {
      cli.usage_error(e.what());
    }
  }
  return q;
}

}  // namespace

int main(int argc, char** argv) {
  Request q = parse_command_line(argc, argv);
  const std::string& out = q.out;
  terrain::Settings& settings = q.settings;

  try {
    // Refused before the terrain is read and computed, not after.
    terrain::check_project_target(out, q.force);
    terrain::Dem dem;
    q.dem_options.before_reading = check_memory;
    if (!q.dem_path.empty()) {
      dem = terrain::read_dem(q.dem_path, q.dem_options);
      for (const std::string& note : dem.geo.notes)
        std::printf("terraingen: %s: %s\n", q.dem_path.c_str(), note.c_str());
    } else {
      const int rows = q.rows, cols = q.cols;
      if (rows >= 3 && cols >= 3 && rows <= terrain::kMaxRasterSide &&
          cols <= terrain::kMaxRasterSide)
        check_memory(rows, cols);
      dem = terrain::synthetic_valley(rows, cols, static_cast<uint32_t>(q.seed), q.raster_size);
    }
    check_raster_size(dem.cellsize);
    if (static_cast<double>(dem.z.nrows) * dem.z.ncols >= kLargeRasters)
      settings.progress = [](const char* phase) {
        std::printf("terraingen: %s\n", phase);
        std::fflush(stdout);
      };
    const terrain::Project project = terrain::build_project(std::move(dem), settings);
    if (settings.progress) settings.progress(("writing " + out).c_str());
    terrain::write_project(project, out, q.force);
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

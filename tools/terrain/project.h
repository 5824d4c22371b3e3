#pragma once
// A terrain project: the drainage, network and Kalvor model computed from a
// terrain model, and the working directory written from them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "channel_network.h"
#include "dem.h"
#include "drainage.h"
#include "kalvor_model.h"

namespace terrain {

struct Settings {
  KalvorMode mode = KalvorMode::kSquareGrid;
  double threshold_ha = 0;  // critical source area of a channel, ha; 0 = 1 % of the watershed
  int pixels_per_cell = 0;  // rasters per side of a Kalvor cell; 0 = about 300 cells
  // Told the name of each phase as it begins (a long run says how far it is).
  std::function<void(const char* phase)> progress;
};

struct Project {
  std::string source;       // DEM file name or synthetic description
  double cellsize = 0;      // raster side, m
  double xll = 0, yll = 0;  // lower-left corner, map units
  Georef geo;               // the grid on the map, and where it came from
  size_t no_data = 0;       // rasters without terrain
  Drainage drainage;
  Network network;
  KalvorModel kalvor;
  double raster_ha() const { return cellsize * cellsize / kSquareMetresPerHectare; }
  static constexpr double kSquareMetresPerHectare = 10000.0;
};

// Drains, traces and divides a terrain model. Throws TerrainError.
Project build_project(Dem dem, const Settings& settings);

// Writes every file of the working directory into an existing, empty `dir`.
void write_project_files(const Project& p, const std::filesystem::path& dir);

// Writes the working directory `out` as a whole: into a hidden sibling
// folder first, renamed into place only when complete, so a failure never
// leaves a directory that looks complete. An existing `out` is replaced only
// with `force`, and only when it is empty or holds nothing but the files of a
// project of this generator; a link at `out` is replaced, not followed.
// Partial folders that killed runs left beside `out` are removed first.
void write_project(const Project& p, const std::filesystem::path& out, bool force);

// The checks write_project makes of `out` before it writes, for a caller to
// make before the work of computing a project (throws TerrainError).
void check_project_target(const std::filesystem::path& out, bool force);

// Name of the file that marks a directory written by this generator.
inline constexpr const char* kStampFile = "generated.txt";

// Every file a project of this generator holds: `--force` replaces a folder
// of these only, so a user's own file or folder beside them is never lost.
inline constexpr const char* kProjectFiles[] = {
    "relief.out",       "flovec.out",       "uparea.out",        "bound.out",      "netw.out",
    "subwta.out",       "cell.out",         "flovec.dat",        "bound.dat",      "agbound.out",
    "netw.dat",         "subwta.dat",       "karvencnt.inp",     "netw.tab",       "flowgraf.rpt",
    "Kalvor_Reach.dat", "Kalvor_Cell.dat",  "ntgcod.dat",        "ntgcod.inp",     "demo.inp",
    "demo_relief.bmp",  "demo_network.bmp", "demo_subareas.bmp", "demo_cells.bmp", "relief.tif",
    "subwta.tif",       kStampFile};

}  // namespace terrain

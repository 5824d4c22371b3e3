#pragma once
// A terrain project: the drainage, network and Kalvor model computed from a
// terrain model, and the working directory written from them.

#include <cstdint>
#include <filesystem>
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
// with `force`, and only when it is empty or was written by this generator.
void write_project(const Project& p, const std::filesystem::path& out, bool force);

// Name of the file that marks a directory written by this generator.
inline constexpr const char* kStampFile = "generated.txt";

}  // namespace terrain

#pragma once
// Preparing a watershed input file of the engine from a terrain working
// directory in the square-grid mode and land data.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "land_codes.h"
#include "land_tables.h"
#include "terrain_dir.h"

namespace wsprep {

struct Storm {
  double rain_in = 3.0;     // storm rainfall, inches
  std::string type = "II";  // storm type word (I, IA, II, III)
  double ei = 50.0;         // storm energy-intensity value of the USLE
  double rain_n_ppm = 0.8;  // nitrogen concentration of the rain, ppm
};

struct Options {
  std::filesystem::path project;
  std::filesystem::path out;
  // One land use and soil for the whole watershed...
  std::string landuse, soil;
  // ...or rasters of class codes (any format GDAL reads), on the project's grid
  // or in a coordinate system of their own.
  std::filesystem::path landuse_raster, soil_raster;
  LandUseCodes landuse_codes = LandUseCodes::kTable;  // what the land-use raster's codes are
  SoilCodes soil_codes = SoilCodes::kTable;           // what the soil raster's codes are
  bool drained = false;  // dual hydrologic soil groups (A/D, B/D, C/D) take their first letter
  std::vector<std::filesystem::path> tables;  // each replaces the default of its kind
  Storm storm;
  // When set, a CSV file of the values handed to the model, one row per model cell.
  std::filesystem::path report;
};

// The land use and soil of every Kalvor cell (in the order of t.cells).
struct CellLand {
  const LandUseRow* landuse = nullptr;
  const SoilRow* soil = nullptr;
};

// Smallest, median and largest of a value over the model cells.
struct Spread {
  double min = 0, median = 0, max = 0;
};

struct Summary {
  size_t kalvor_cells = 0;
  size_t model_cells = 0;  // pieces written, partial cells counting their quarters
  int pixels_per_cell = 0;
  double base_cell_acres = 0;
  double watershed_acres = 0;  // watershed rasters x raster area
  double cell_acres = 0;       // sum of the model cells' areas
  Spread land_slope_pct, slope_length_ft, curve_number, channel_slope_pct;
  // Values the model takes outside the ranges its methods were made for, one
  // line each: what, how many model cells, the extreme.
  std::vector<std::string> warnings;
  // What was changed to fit the file, one line each (header text cut).
  std::vector<std::string> notes;
  // The map of model cells written beside the watershed file; empty for a
  // project without the relief.tif that places it.
  std::filesystem::path cell_map;
};

inline constexpr double kSquareMetresPerAcre = 4046.8564224;
inline constexpr double kSquareFeetPerAcre = 43560;
// The model cells' total area must stay this close to the watershed's.
inline constexpr double kAreaTolerance = 0.02;
// The smallest base cell the watershed file can give (six decimals of an acre).
inline constexpr double kLeastBaseCellAcres = 0.000001;

// Land use and soil of each cell, from the options' names or rasters.
std::vector<CellLand> assign_land(const TerrainDir& t, const LandTables& tables, const Options& o);

// Everything: reads, checks, computes and writes o.out (and o.report) through
// temporary files renamed into place. Throws PrepError; on failure neither is
// touched.
Summary prepare(const Options& o);

// The summary lines printed after a run, the warnings among them.
std::string describe(const Summary& s, const std::filesystem::path& out);

}  // namespace wsprep

#pragma once
// One wsmap run: the results of a stormcalc run over the terrain project
// and cell map it was prepared from, written as tables, rasters and polygons.

#include <filesystem>
#include <string>
#include <vector>

namespace wsmap {

struct Options {
  std::filesystem::path project;  // terrain project folder (relief.tif, cell.out)
  std::filesystem::path results;  // the .nps file
  std::filesystem::path out;      // folder of the outputs
  std::filesystem::path cells;    // cell map; empty: RESULTS.cells.tif beside the results
  std::vector<std::string> hydrograph_cells;  // --cell: "12" (its first piece) or "12:100"
};

struct Summary {
  size_t model_cells = 0;
  size_t mapped_rasters = 0;
  std::vector<std::filesystem::path> written;
  std::string note;  // why no hydrograph was written, when the run has none
};

// Throws MapError; on failure no output is replaced.
Summary map_results(const Options& o);

}  // namespace wsmap

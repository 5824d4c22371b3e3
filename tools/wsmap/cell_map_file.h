#pragma once
// The map of model cells wsprep writes beside a watershed file
// (WATERSHED.cells.tif): the model-cell key of every raster of the project,
// 0 outside the watershed, and the number of model cells of that file.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "project_grid.h"
#include "results_file.h"

namespace wsmap {

struct CellMap {
  terrain::ProjectGrid grid;  // the map's own size, geotransform and CRS
  std::vector<int32_t> keys;  // row order; 0 outside the watershed
  long model_cells = -1;      // as wsprep recorded it; -1 when not recorded
};

// WATERSHED.cells.tif for WATERSHED.nps.
std::filesystem::path default_cell_map(const std::filesystem::path& results);

// Throws MapError naming the file.
CellMap read_cell_map(const std::filesystem::path& path);

// For every raster, the row of `results` that holds its cell; -1 outside the
// watershed. Refuses, naming both files, a map that is not on the project's
// grid, whose cells are not those of the project's cell.out, or that was
// made for another set of model cells than the results file lists.
std::vector<int32_t> rows_of_rasters(const CellMap& map, const Results& results,
                                     const std::filesystem::path& project);

}  // namespace wsmap

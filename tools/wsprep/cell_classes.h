#pragma once
// The land class of every cell from a land raster on the project's grid: the
// most frequent code among the cell's rasters that have data.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "grid.h"
#include "terrain_dir.h"

namespace wsprep {

struct CellClasses {
  std::vector<int> code;          // most frequent code of each cell (order of t.cells); ties
                                  // go to the smaller code
  std::vector<uint32_t> rasters;  // watershed rasters of each cell
  std::vector<uint32_t> no_data;  // of them, those without data

  // A cell has a class when at most half of its rasters lack data: the class
  // of its rasters with data then stands for most of the cell.
  bool has_class(size_t k) const { return no_data[k] < rasters[k] && 2 * no_data[k] <= rasters[k]; }
};

// Why a code is no class of the raster's legend, e.g. "not an NLCD class";
// empty for a known code.
using CodeCheck = std::function<std::string(int code)>;

// Counts the codes of the watershed's rasters in `grid` (NaN: no data).
// Throws PrepError naming `file` when rasters hold values that are no whole
// numbers or codes that `check` refuses, each value with its count of rasters.
CellClasses count_classes(const TerrainDir& t, const terrain::Grid<float>& grid,
                          const std::string& file, const CodeCheck& check);

// Throws PrepError naming `file` when a cell has no class (no data on more
// than half of its rasters), unless `excused(k)`; the message counts the
// rasters without data of the cells at fault and names the cells.
void refuse_missing(const TerrainDir& t, const CellClasses& c, const std::string& file,
                    const std::function<bool(size_t)>& excused);

}  // namespace wsprep

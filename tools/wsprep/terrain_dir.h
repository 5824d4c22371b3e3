#pragma once
// A terrain working directory in the square-grid mode, read from its files
// and checked for consistency: karvencnt.inp (raster size and resolution),
// the Kalvor cell and reach tables, flowgraf.rpt (grid position and outlet
// raster of every cell) and the rasters cell.out, flovec.out, relief.out and
// netw.out.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "grid.h"
#include "project_grid.h"

namespace wsprep {

struct GridCell {
  uint32_t id = 0;
  int table_line = 0;  // line of Kalvor_Cell.dat
  int grid_row = 0;    // 1-based, from flowgraf.rpt
  int grid_col = 0;
  int outlet_row = 0;  // 0-based raster row where the flow leaves the cell
  int outlet_col = 0;
  uint32_t receiving = 0;  // cell ID the reach drains into; 0 = out of the watershed
  int reach_line = 0;      // line of Kalvor_Reach.dat
  // The table's reach, as read and checked; the model is handed the reach
  // measured on the rasters instead (cell_terrain.h).
  double reach_length_m = 0;
  double reach_slope = 0;  // m/m
};

struct TerrainDir {
  std::filesystem::path dir;
  int nrows = 0, ncols = 0;
  double raster_m = 0;                         // raster side, m
  int pixels_per_cell = 0;                     // rasters per side of a grid cell
  int grid_start_row = 1, grid_start_col = 1;  // 1-based raster row and column
  std::vector<GridCell> cells;                 // ascending IDs
  terrain::Grid<uint32_t> cell_of;             // index into `cells` + 1 of every raster; 0 outside
  terrain::Grid<uint8_t> flow;                 // flow-direction codes
  terrain::Grid<float> elev;                   // m
  terrain::Grid<uint8_t> strahler;  // netw.out: Strahler order on channel rasters, else 0
  size_t outlet = 0;                // index into `cells` of the cell that drains out
  // Where the rasters lie on the map, from relief.tif; none for a project
  // without it (one of another generator may have only the rasters above).
  std::optional<terrain::ProjectGrid> grid;
};

// Reads and checks the directory. Throws PrepError naming the file and the
// line, raster or cell at fault.
TerrainDir read_terrain_dir(const std::filesystem::path& dir);

// The raster that (row, col) drains to, or false when its flow leaves the grid
// or stops there (code 5, or no code).
bool drains_to(const TerrainDir& t, int row, int col, int& to_row, int& to_col);

}  // namespace wsprep

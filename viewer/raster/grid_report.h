#pragma once
// flowgraf.rpt, the Kalvor grid report: two free-format numbers (grid_start_row, grid_start_col),
// then 5 numbers per grid cell.

#include <string>
#include <vector>

#include "raster/lookup.h"

namespace rillview {

inline constexpr int kGridCellFields = 5;

struct GridCellRecord {
  double cell_id = 0;     // field 1
  double grid_row = 0;    // field 2: 1-based, counted from grid_start_row
  double grid_col = 0;    // field 3: 1-based, counted from grid_start_col
  double outlet_row = 0;  // field 4: raster row of the cell's outlet raster
  double outlet_col = 0;  // field 5: raster column of the outlet raster
};

// The first grid-cell record of work_dir + "flowgraf.rpt" with the given grid row and column,
// compared as numbers (a typed "3" equals 3; take typed text through leading_number).
Lookup<GridCellRecord> find_grid_cell(const std::string& work_dir, double grid_row,
                                      double grid_col);

struct GridCellPositions {
  LookupStatus status = LookupStatus::not_found;  // found when the whole report was read
  std::vector<double> grid_row;  // indexed by cell ID 0..max_cell_id; 0 for IDs without a record
  std::vector<double> grid_col;  // likewise
};

// Every grid-cell record of the report, its grid row and column stored under its own cell ID in
// tables indexed 0..max_cell_id (line 7 of Kalvor_Reach.dat). A cell ID that is not a whole number
// in that range is a read_error, as is a record cut short or a token that is not a number.
GridCellPositions read_grid_cell_positions(const std::string& work_dir, long long max_cell_id);

}  // namespace rillview

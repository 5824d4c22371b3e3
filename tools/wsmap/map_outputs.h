#pragma once
// The tables, rasters and polygons wsmap writes from one run's results.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "cell_map_file.h"
#include "results_file.h"

namespace wsmap {

// cells.csv: one header row of the column names, one row per model cell.
void write_cells_csv(const std::filesystem::path& path, const Results& r);

// outlet.csv: name, value, unit; one row per value of INITIAL and SEDIMENT.
void write_outlet_csv(const std::filesystem::path& path, const Results& r);

// results.tif: one Float32 band per column, named after it with its unit in
// the band metadata (UNIT) and as the band's unit type; NoData (NaN) where
// `rows` is -1 or the results file gives no value.
void write_results_tif(const std::filesystem::path& path, const Results& r, const CellMap& map,
                       const std::vector<int32_t>& rows);

// cells.gpkg: layer "cells", one (multi)polygon per model cell with the
// columns as attributes, in results-file order; a piece too small to hold a
// raster of its own has no geometry.
void write_cells_gpkg(const std::filesystem::path& path, const Results& r, const CellMap& map,
                      const std::vector<int32_t>& rows);

}  // namespace wsmap

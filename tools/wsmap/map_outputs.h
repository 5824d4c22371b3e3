#pragma once
// The tables, rasters and polygons wsmap writes from one run's results.

#include <ogr_api.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "cell_map_file.h"
#include "gdal_support.h"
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

struct GeometryDestroyer {
  void operator()(OGRGeometryH g) const {
    if (g) OGR_G_DestroyGeometry(g);
  }
};
using Geometry = std::unique_ptr<std::remove_pointer_t<OGRGeometryH>, GeometryDestroyer>;

// The outline of every model cell on the map, by its key, in the map's
// coordinate system. It needs only the map, so it is traced while the
// results file is read.
struct CellShapes {
  terrain::gdal::Srs srs;
  std::unordered_map<int32_t, Geometry> of_key;
};
CellShapes trace_cells(const CellMap& map);

// cells.gpkg: layer "cells", one (multi)polygon per model cell with the
// columns as attributes, in results-file order; a piece too small to hold a
// raster of its own has no geometry. Takes the shapes over.
void write_cells_gpkg(const std::filesystem::path& path, const Results& r, CellShapes& shapes);

}  // namespace wsmap

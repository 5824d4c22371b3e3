#pragma once
// Where every model cell lies on the project's grid. A whole Kalvor cell
// covers its rasters; a cell cut by the watershed's edge is made of pieces
// (quarters, sixteenths, sixty-fourths), and its rasters are shared among
// them by flow distance to the cell's outlet raster: the first piece, which
// takes the cell's inflow and reach, holds the rasters nearest the outlet,
// the smaller pieces that drain into it lie upslope in turn. Each piece gets
// as near its share of the cell's rasters as whole rasters allow.
//
// The map is written beside the watershed file (WATERSHED.cells.tif for
// WATERSHED.dat) as an Int32 GeoTIFF of model-cell keys, cell x 1000 +
// subdivision code, 0 outside the watershed, on the grid of the project's
// relief.tif, so that results can be laid back on the terrain exactly.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "grid.h"
#include "replacement.h"
#include "terrain_dir.h"

namespace wsprep {

inline constexpr int32_t kNoCell = 0;  // key of a raster outside the watershed
// Metadata item of the map holding the number of model cells of the file.
inline constexpr const char* kModelCellsItem = "MODEL_CELLS";

// Number of rasters of each piece of a cell of n rasters made of the pieces
// `codes` (largest first): shares of n by the pieces' areas, largest
// remainders first, ties to the earlier (larger) piece.
std::vector<int> piece_raster_counts(int n, const std::vector<int>& codes);

// The key of every raster; pieces[k] are the subdivision codes of t.cells[k].
terrain::Grid<int32_t> place_pieces(const TerrainDir& t,
                                    const std::vector<std::vector<int>>& pieces);

// WATERSHED.cells.tif beside WATERSHED.dat (the suffix after the last dot
// replaced, as the engine names its outputs; added when there is none).
std::filesystem::path cell_map_path(const std::filesystem::path& watershed_file);

// The map written to a temporary name beside `path` on construction and
// renamed over it by commit(); dropped uncommitted, the temporary goes. An
// existing `path` that is not a regular file is refused. Throws PrepError.
// What killed runs left of the map goes before it is written.
class CellMapFile {
 public:
  CellMapFile(const TerrainDir& t, const std::vector<std::vector<int>>& pieces, size_t model_cells,
              const std::filesystem::path& path);
  CellMapFile(const CellMapFile&) = delete;
  CellMapFile& operator=(const CellMapFile&) = delete;
  void commit();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<tools::Replacement> file_;
};

}  // namespace wsprep

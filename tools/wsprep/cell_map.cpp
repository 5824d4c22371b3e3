#include "cell_map.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <system_error>

#include "cell_areas.h"
#include "flow_codes.h"
#include "gdal_support.h"
#include "prep_error.h"
#include "project_grid.h"
#include "terrain_error.h"

namespace wsprep {
namespace fs = std::filesystem;

std::vector<int> piece_raster_counts(int n, const std::vector<int>& codes) {
  // Shares in sixty-fourths of the base cell, so that ties stay exact.
  const size_t m = codes.size();
  std::vector<long long> w(m);
  long long total = 0;
  for (size_t p = 0; p < m; ++p)
    total += w[p] = std::llround(division_share(codes[p]) * kSixtyFourths);
  std::vector<int> count(m);
  std::vector<long long> rest(m);
  int given = 0;
  for (size_t p = 0; p < m; ++p) {
    count[p] = static_cast<int>(n * w[p] / total);
    rest[p] = n * w[p] % total;
    given += count[p];
  }
  std::vector<size_t> order(m);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return rest[a] > rest[b]; });
  for (size_t j = 0; given < n && j < m; ++j) ++count[order[j]], ++given;
  return count;
}

terrain::Grid<int32_t> place_pieces(const TerrainDir& t,
                                    const std::vector<std::vector<int>>& pieces) {
  terrain::Grid<int32_t> keys(t.nrows, t.ncols, kNoCell);
  // The rasters of each cell, in raster order.
  std::vector<std::vector<size_t>> members(t.cells.size());
  for (size_t i = 0; i < t.cell_of.size(); ++i)
    if (t.cell_of[i]) members[t.cell_of[i] - 1].push_back(i);
  std::vector<int32_t> dist(t.cell_of.size(), -1);
  std::vector<size_t> queue;
  for (size_t k = 0; k < t.cells.size(); ++k) {
    const GridCell& g = t.cells[k];
    const uint32_t own = static_cast<uint32_t>(k + 1);
    std::vector<size_t>& rasters = members[k];
    if (rasters.empty()) continue;
    const auto base = static_cast<int32_t>(g.id) * 1000;
    if (pieces[k].size() == 1) {
      for (size_t i : rasters) keys[i] = base + pieces[k][0];
      continue;
    }
    // Flow distance to the outlet raster: steps up the flow paths within the
    // cell; rasters whose water leaves the cell elsewhere follow, by their
    // distance across the cell from those already reached.
    const size_t outlet = t.cell_of.index(g.outlet_row, g.outlet_col);
    auto neighbours = [&](size_t i, auto&& visit) {
      const int row = static_cast<int>(i / t.ncols), col = static_cast<int>(i % t.ncols);
      for (int code : d8::kNeighbourCodes) {
        const int nr = row + d8::kDr[code], nc = col + d8::kDc[code];
        if (!t.cell_of.contains(nr, nc)) continue;
        const size_t n = t.cell_of.index(nr, nc);
        if (t.cell_of[n] == own && dist[n] < 0) visit(n, code);
      }
    };
    queue.assign(1, outlet);
    dist[outlet] = 0;
    for (size_t q = 0; q < queue.size(); ++q)
      neighbours(queue[q], [&](size_t n, int code) {
        if (t.flow[n] != code) return;  // it does not drain into this raster
        dist[n] = dist[queue[q]] + 1;
        queue.push_back(n);
      });
    if (queue.size() < rasters.size()) {
      // Breadth first across the cell from every raster reached, nearest first.
      std::vector<std::vector<size_t>> ring(static_cast<size_t>(dist[queue.back()]) + 1);
      for (size_t i : queue) ring[static_cast<size_t>(dist[i])].push_back(i);
      for (size_t d = 0; d < ring.size(); ++d)
        for (size_t j = 0; j < ring[d].size(); ++j)
          neighbours(ring[d][j], [&](size_t n, int) {
            dist[n] = static_cast<int32_t>(d + 1);
            if (ring.size() == d + 1) ring.emplace_back();
            ring[d + 1].push_back(n);
          });
    }
    std::stable_sort(rasters.begin(), rasters.end(),
                     [&](size_t a, size_t b) { return dist[a] < dist[b]; });
    const std::vector<int> count = piece_raster_counts(static_cast<int>(rasters.size()), pieces[k]);
    size_t next = 0;
    for (size_t p = 0; p < count.size(); ++p)
      for (int j = 0; j < count[p]; ++j) keys[rasters[next++]] = base + pieces[k][p];
  }
  return keys;
}

fs::path cell_map_path(const fs::path& watershed_file) {
  fs::path p = watershed_file;
  p.replace_extension(".cells.tif");
  return p;
}

CellMapFile::CellMapFile(const TerrainDir& t, const std::vector<std::vector<int>>& pieces,
                         size_t model_cells, const fs::path& path)
    : path_(path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (fs::exists(st) && !fs::is_regular_file(st) && !fs::is_symlink(st))
    throw PrepError(path.string() + ": exists and is not a regular file; it is not replaced");
  if (!t.grid)
    throw PrepError((t.dir / "relief.tif").string() +
                    ": the map of the cells is placed by it, and the project has none");
  const terrain::ProjectGrid& grid = *t.grid;
  const terrain::Grid<int32_t> keys = place_pieces(t, pieces);

  const fs::path& tmp = file_.emplace(path).temp();
  terrain::gdal::ErrorTrap trap;
  auto failed = [&] { throw PrepError(path.string() + ": writing the cell map failed"); };
  const char* options[] = {"COMPRESS=DEFLATE", "TILED=YES", nullptr};
  {
    terrain::gdal::Dataset ds(GDALCreate(GDALGetDriverByName("GTiff"), tmp.c_str(), t.ncols,
                                         t.nrows, 1, GDT_Int32, const_cast<char**>(options)));
    if (!ds) failed();
    GDALSetGeoTransform(ds.get(), const_cast<double*>(grid.geotransform.data()));
    if (!grid.wkt.empty()) GDALSetProjection(ds.get(), grid.wkt.c_str());
    GDALSetMetadataItem(ds.get(), kModelCellsItem, std::to_string(model_cells).c_str(), nullptr);
    GDALRasterBandH band = GDALGetRasterBand(ds.get(), 1);
    GDALSetRasterNoDataValue(band, kNoCell);
    GDALSetDescription(band, "model_cell_key");
    if (GDALRasterIO(band, GF_Write, 0, 0, t.ncols, t.nrows, const_cast<int32_t*>(keys.v.data()),
                     t.ncols, t.nrows, GDT_Int32, 0, 0) != CE_None)
      failed();
  }
  if (trap.failed()) failed();
}

void CellMapFile::commit() {
  std::error_code ec;
  file_->commit(ec);
  if (ec) throw PrepError(path_.string() + ": cannot be written: " + ec.message());
}

}  // namespace wsprep

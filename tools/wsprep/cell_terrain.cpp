#include "cell_terrain.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "flow_codes.h"
#include "prep_error.h"

namespace wsprep {
namespace {

// A convex slope steepens downhill, a concave one flattens: the lower half of
// the overland paths must be this much steeper (or flatter) than the upper.
constexpr double kShapeRatio = 1.1;

struct Sums {
  double slope = 0, bank_slope = 0, path = 0, upper = 0, lower = 0;
  uint32_t banks = 0, paths = 0, uppers = 0, lowers = 0;
};

}  // namespace

int model_direction(int drow, int dcol) {
  // Indexed [drow + 1][dcol + 1].
  static constexpr int kCode[3][3] = {{8, 1, 2}, {7, 0, 3}, {6, 5, 4}};
  if (drow < -1 || drow > 1 || dcol < -1 || dcol > 1) return 0;
  return kCode[drow + 1][dcol + 1];
}

std::vector<CellTerrain> measure_cells(const TerrainDir& t) {
  const int nrows = t.nrows, ncols = t.ncols;
  const size_t n = static_cast<size_t>(nrows) * ncols;
  const double side_m = t.raster_m;
  std::vector<CellTerrain> out(t.cells.size());
  std::vector<Sums> sum(t.cells.size());
  auto inside = [&](int r, int c) { return t.cell_of.contains(r, c) && t.cell_of.at(r, c) != 0; };
  auto channel = [&](size_t i) { return t.strahler[i] != 0; };
  // Land slope of a raster: central differences over the watershed's rasters,
  // one-sided at its edge.
  auto gradient = [&](int r, int c) {
    const double z = t.elev.at(r, c);
    auto diff = [&](int r1, int c1, int r0, int c0) {
      const bool a = inside(r1, c1), b = inside(r0, c0);
      if (a && b) return (t.elev.at(r1, c1) - t.elev.at(r0, c0)) / (2 * side_m);
      if (a) return (t.elev.at(r1, c1) - z) / side_m;
      if (b) return (z - t.elev.at(r0, c0)) / side_m;
      return 0.0;
    };
    return std::hypot(diff(r, c + 1, r, c - 1), diff(r - 1, c, r + 1, c));
  };
  // The raster the overland flow of i enters, or n when it leaves the grid.
  auto next = [&](size_t i) {
    int tr = 0, tc = 0;
    const int r = static_cast<int>(i / ncols), c = static_cast<int>(i % ncols);
    return drains_to(t, r, c, tr, tc) ? t.cell_of.index(tr, tc) : n;
  };
  auto overland_edge = [&](size_t i, size_t to) {
    return to != n && t.cell_of[to] == t.cell_of[i] && !channel(to);
  };

  for (int r = 0; r < nrows; ++r)
    for (int c = 0; c < ncols; ++c) {
      const size_t i = t.cell_of.index(r, c);
      const uint32_t k = t.cell_of[i];
      if (!k) continue;
      CellTerrain& cell = out[k - 1];
      Sums& s = sum[k - 1];
      const double g = gradient(r, c);
      cell.rasters += 1;
      s.slope += g;
      if (channel(i)) {
        cell.channel_rasters += 1;
        cell.max_order = std::max<int>(cell.max_order, t.strahler[i]);
        continue;
      }
      bool bank = false;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
          if (t.cell_of.contains(r + dr, c + dc) && t.cell_of.at(r + dr, c + dc) == k &&
              channel(t.cell_of.index(r + dr, c + dc)))
            bank = true;
      if (bank) s.bank_slope += g, s.banks += 1;
    }

  // Overland flow paths inside each cell, upstream first (in-degree order):
  // len holds the flow length from the top of the longest path to a raster,
  // in raster sides; a path ends where it enters a channel raster or leaves
  // the cell.
  std::vector<float> len(n, 0);
  std::vector<uint8_t> indeg(n, 0);
  size_t overland = 0;
  for (size_t i = 0; i < n; ++i)
    if (t.cell_of[i] && !channel(i)) {
      ++overland;
      if (const size_t to = next(i); overland_edge(i, to)) ++indeg[to];
    }
  std::vector<uint32_t> queue;
  queue.reserve(overland);
  for (size_t i = 0; i < n; ++i)
    if (t.cell_of[i] && !channel(i) && indeg[i] == 0) queue.push_back(static_cast<uint32_t>(i));
  for (size_t q = 0; q < queue.size(); ++q) {
    const size_t i = queue[q];
    const double run = len[i] + terrain::step_sides(t.flow[i]);
    const size_t to = next(i);
    if (overland_edge(i, to)) {
      len[to] = std::max(len[to], static_cast<float>(run));
      if (--indeg[to] == 0) queue.push_back(static_cast<uint32_t>(to));
    } else {
      Sums& s = sum[t.cell_of[i] - 1];
      s.path += run;
      s.paths += 1;
    }
  }
  if (queue.size() != overland) {
    size_t i = 0;
    while (!t.cell_of[i] || channel(i) || indeg[i] == 0) ++i;
    throw PrepError((t.dir / "flovec.out").string() + ": the flow through row " +
                    std::to_string(i / ncols + 1) + ", column " + std::to_string(i % ncols + 1) +
                    " runs in a circle inside cell " +
                    std::to_string(t.cells[t.cell_of[i] - 1].id));
  }

  // Slope shape: the fall per length of the upper and the lower half of the
  // overland paths.
  for (size_t i = 0; i < n; ++i) {
    const uint32_t k = t.cell_of[i];
    if (!k || channel(i)) continue;
    const size_t to = next(i);
    if (to == n || !t.cell_of[to]) continue;
    const Sums& s0 = sum[k - 1];
    if (!s0.paths) continue;
    const double step = terrain::step_sides(t.flow[i]);
    const double fall = std::max(0.0, double{t.elev[i]} - t.elev[to]) / (step * side_m);
    Sums& s = sum[k - 1];
    if (len[i] + step / 2 < s.path / s.paths / 2)
      s.upper += fall, s.uppers += 1;
    else
      s.lower += fall, s.lowers += 1;
  }

  const double side_ft = side_m * kFeetPerMetre;
  for (size_t k = 0; k < out.size(); ++k) {
    CellTerrain& cell = out[k];
    const Sums& s = sum[k];
    cell.slope_percent = std::min(kMaxSlopePercent, 100 * s.slope / cell.rasters);
    cell.side_slope_percent =
        s.banks ? std::min(kMaxSlopePercent, 100 * s.bank_slope / s.banks) : cell.slope_percent;
    const double path_sides = s.paths ? s.path / s.paths : 1.0;
    cell.slope_length_ft = std::clamp(path_sides * side_ft, 1.0, kMaxSlopeLengthFt);
    if (s.uppers && s.lowers) {
      const double up = s.upper / s.uppers, low = s.lower / s.lowers;
      if (low > up * kShapeRatio)
        cell.shape = 2;
      else if (low * kShapeRatio < up)
        cell.shape = 3;
    }
    // The direction from the cell to the grid cell it drains into; the outlet
    // cell takes the last step of its outlet raster (south when it has none).
    const GridCell& g = t.cells[k];
    if (g.receiving) {
      // The cells are in ascending IDs and the receiving cell is one of them.
      const GridCell* to =
          &*std::lower_bound(t.cells.begin(), t.cells.end(), g.receiving,
                             [](const GridCell& c, uint32_t id) { return c.id < id; });
      cell.direction = model_direction(to->grid_row - g.grid_row, to->grid_col - g.grid_col);
      if (!cell.direction)
        throw PrepError((t.dir / "flowgraf.rpt").string() + ": cell " + std::to_string(g.id) +
                        " drains into cell " + std::to_string(g.receiving) +
                        ", which is not its neighbour on the grid");
    } else {
      const int code = t.flow.at(g.outlet_row, g.outlet_col);
      cell.direction = code >= 1 && code <= 9 && code != 5
                           ? model_direction(terrain::target_drow(code), terrain::target_dcol(code))
                           : 5;
    }
  }
  return out;
}

}  // namespace wsprep

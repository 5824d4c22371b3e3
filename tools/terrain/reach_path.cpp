#include "reach_path.h"

#include <algorithm>
#include <limits>
#include <string>

#include "drainage.h"
#include "flow_codes.h"
#include "terrain_error.h"

namespace terrain {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// Rasters of its own cell draining through every raster, itself included:
// the model's flow inside a cell, where water from other cells arrives only
// at its outlets.
std::vector<uint32_t> in_cell_upslope(const GridCells& g) {
  const size_t n = g.code.size();
  std::vector<uint32_t> up(n, 0);
  std::vector<uint8_t> pending(n, 0);  // inflows from the same cell not yet counted
  for (int r = 0; r < g.code.nrows; ++r)
    for (int c = 0; c < g.code.ncols; ++c) {
      const size_t i = g.code.index(r, c);
      if (!g.cell_of[i]) continue;
      const size_t t = downstream(g.code, r, c);
      if (t != kNoRaster && g.cell_of[t] == g.cell_of[i]) ++pending[t];
    }
  // From every raster with no inflow of its own cell, down its flow path as
  // long as each raster reached has all its inflows counted. A raster not
  // yet passed has no area counted unless an inflow brought it some, so one
  // with neither is a start still to walk from.
  for (int r0 = 0; r0 < g.code.nrows; ++r0)
    for (int c0 = 0; c0 < g.code.ncols; ++c0) {
      size_t i = g.code.index(r0, c0);
      if (!g.cell_of[i] || pending[i] || up[i]) continue;
      for (int r = r0, c = c0;;) {
        up[i] += 1;
        const size_t t = downstream(g.code, r, c);
        if (t == kNoRaster || g.cell_of[t] != g.cell_of[i]) break;
        up[t] += up[i];
        if (--pending[t] != 0) break;
        const int k = g.code[i];
        r += d8::target_drow(k), c += d8::target_dcol(k), i = t;
      }
    }
  return up;
}

// Cells upstream first: every cell before the one it drains into.
std::vector<size_t> upstream_first(const GridCells& g) {
  const size_t cells = g.outlets.size();
  std::vector<uint32_t> inflows(cells, 0);
  for (uint32_t r : g.receiving)
    if (r) ++inflows[r - 1];
  std::vector<size_t> order;
  order.reserve(cells);
  for (size_t k = 0; k < cells; ++k)
    if (!inflows[k]) order.push_back(k);
  for (size_t j = 0; j < order.size(); ++j)
    if (const uint32_t r = g.receiving[order[j]]; r && --inflows[r - 1] == 0)
      order.push_back(r - 1);
  if (order.size() != cells)
    throw TerrainError("the reaches of " + std::to_string(cells - order.size()) +
                       " cells drain into each other in a cycle");
  return order;
}

// The D8 path from the upstream cell's outlet `start` down to the outlet of
// cell k, or false when the flow leaves the cell on the way.
bool entered_path(const GridCells& g, size_t k, size_t start, ReachPath& p) {
  const uint32_t cell = static_cast<uint32_t>(k + 1);
  p = ReachPath{};
  p.top = start;
  size_t at = start;
  for (size_t steps = 0; steps <= g.code.size(); ++steps) {
    const size_t t = downstream(g.code, at);
    if (t == kNoRaster || g.cell_of[t] != cell) return false;
    p.length += d8::step_sides(g.code[at]);
    at = t;
    if (at == g.outlets[k]) return true;
  }
  return false;
}

// Upstream from the outlet of cell k along its largest inflows inside the
// cell, to a channel head or the top of the path.
ReachPath headwater_path(const GridCells& g, const std::vector<uint32_t>& up, size_t k) {
  const int ncols = g.code.ncols;
  const size_t outlet = g.outlets[k];
  const uint32_t cell = g.cell_of[outlet];
  ReachPath p;
  size_t at = outlet;
  for (;;) {
    const int r = static_cast<int>(at / ncols), c = static_cast<int>(at % ncols);
    size_t best = kNone;
    for (int code : d8::kNeighbourCodes) {
      const int nr = r + d8::kDr[code], nc = c + d8::kDc[code];
      if (!g.code.contains(nr, nc)) continue;
      const size_t n = g.code.index(nr, nc);
      if (g.code[n] != code || g.cell_of[n] != cell) continue;
      if (best == kNone || up[n] > up[best]) best = n;
    }
    // A channel that rises inside the cell starts the reach at its head; the
    // overland flow above it belongs to the cell's slopes.
    const bool head = at != outlet && g.strahler[at] && (best == kNone || !g.strahler[best]);
    if (best == kNone || head) break;
    p.length += d8::step_sides(g.code[best]);
    at = best;
  }
  p.top = at;
  return p;
}

}  // namespace

std::vector<ReachPath> reach_paths(const GridCells& g) {
  const size_t cells = g.outlets.size();
  const std::vector<size_t> order = upstream_first(g);
  const std::vector<uint32_t> up = in_cell_upslope(g);

  std::vector<double> rasters(cells, 0);
  std::vector<float> highest(cells, -std::numeric_limits<float>::infinity());
  for (size_t i = 0; i < g.cell_of.size(); ++i)
    if (const uint32_t k = g.cell_of[i]) {
      rasters[k - 1] += 1;
      highest[k - 1] = std::max(highest[k - 1], g.elev[i]);
    }
  // The main inflow of each cell: the channel coming in when one does (the
  // largest, if several join), else the upstream cell draining the most
  // rasters. Overland flow crossing the grid diagonally can bring more water
  // into a cell than its channel, yet the channel sets where the reach runs.
  std::vector<double> total(rasters);
  std::vector<size_t> main_in(cells, kNone);
  auto ahead = [&](size_t a, size_t b) {
    const bool ca = g.strahler[g.outlets[a]] != 0, cb = g.strahler[g.outlets[b]] != 0;
    if (ca != cb) return ca;
    return total[a] != total[b] ? total[a] > total[b] : a < b;
  };
  for (size_t k : order)
    if (const uint32_t r = g.receiving[k]) {
      total[r - 1] += total[k];
      size_t& m = main_in[r - 1];
      if (m == kNone || ahead(k, m)) m = k;
    }

  // Upstream first, so the chains arriving at a cell are complete when it is
  // worked and the cut described in the header can be made at once.
  std::vector<ReachPath> paths(cells);
  std::vector<double> arriving(cells, 0);  // largest drop sum of the chains arriving
  for (size_t k : order) {
    ReachPath& p = paths[k];
    double z_top = 0;
    const size_t in = main_in[k];
    // A channel that rises inside the cell is the reach, whatever comes in
    // overland.
    const bool own_channel =
        g.strahler[g.outlets[k]] && (in == kNone || !g.strahler[g.outlets[in]]);
    if (in == kNone || own_channel) {
      p = headwater_path(g, up, k);
      z_top = g.elev[p.top];
    } else if (entered_path(g, k, g.outlets[in], p)) {
      z_top = g.elev[p.top];
    } else {
      // The ground carries the main inflow out of the cell before its outlet,
      // where the model keeps it: the cell's own main path stands for the
      // reach, falling no more than from where that inflow comes in.
      p = headwater_path(g, up, k);
      z_top = std::min(g.elev[p.top], g.elev[g.outlets[in]]);
    }
    const double z_out = g.elev[g.outlets[k]];
    const double room = std::max(0.0, double{highest[k]} - z_out - arriving[k]);
    p.drop = std::min(std::max(0.0, z_top - z_out), room);
    if (const uint32_t r = g.receiving[k]) {
      arriving[r - 1] = std::max(arriving[r - 1], arriving[k] + p.drop);
      highest[r - 1] = std::max(highest[r - 1], highest[k]);
    }
  }
  return paths;
}

double reach_slope(double drop_m, double length_m) {
  return length_m > 0 ? std::max(kMinReachSlope, drop_m / length_m) : kMinReachSlope;
}

}  // namespace terrain

#include "drainage.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <queue>
#include <type_traits>
#include <utility>

#include "flow_codes.h"
#include "terrain_error.h"

namespace terrain {
namespace {

constexpr uint8_t kUnvisited = 255;
constexpr std::ptrdiff_t kAhead = 64;  // steps of a walk along the order fetched ahead

struct Open {
  float elev;
  uint32_t index;
  bool operator>(const Open& o) const { return elev > o.elev; }
};

// A raster's elevation and code packed into five bytes.
struct FloodRaster {
  unsigned char bytes[sizeof(float)];
  uint8_t code;
  FloodRaster() = default;
  FloodRaster(float e, uint8_t k) : code(k) { set_elev(e); }
  float elev() const {
    float e;
    std::memcpy(&e, bytes, sizeof e);
    return e;
  }
  void set_elev(float e) { std::memcpy(bytes, &e, sizeof e); }
};
static_assert(sizeof(FloodRaster) == 5);

// Code of a raster at the rim of the terrain that has no lower neighbour: it
// drains straight off the grid, or into a neighbouring hole of no data.
uint8_t code_out_of_terrain(const Grid<float>& elev, int r, int c) {
  if (r == 0) return code_toward(0, -1);
  if (r == elev.nrows - 1) return code_toward(0, 1);
  if (c == 0) return code_toward(-1, 0);
  if (c == elev.ncols - 1) return code_toward(1, 0);
  for (int k : kNeighbourCodes) {
    const int nr = r + target_drow(k), nc = c + target_dcol(k);
    if (std::isnan(elev.at(nr, nc))) return static_cast<uint8_t>(k);
  }
  return 5;  // not reached: only rim rasters seed the flood
}

bool on_rim(const Grid<float>& elev, int r, int c) {
  if (r == 0 || c == 0 || r == elev.nrows - 1 || c == elev.ncols - 1) return true;
  for (int k : kNeighbourCodes)
    if (std::isnan(elev.at(r + target_drow(k), c + target_dcol(k)))) return true;
  return false;
}

}  // namespace

size_t fill_and_direct(Grid<float>& elev, Grid<uint8_t>& code) {
  size_t raised = 0;
  const int nrows = elev.nrows, ncols = elev.ncols;
  code = Grid<uint8_t>(nrows, ncols, kUnvisited);
  // Priority flood from the rim: a raster reached from a lower one is raised
  // to it (filling the depression) and first given the direction back to the
  // raster that reached it, which is the way out of any flat or pit.
  std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open;
  std::deque<uint32_t> pit;
  // Without holes of no data only the grid's edge is rim.
  bool holes = false;
  for (float e : elev.v) holes |= std::isnan(e);
  for (int r = 0; r < nrows; ++r)
    for (int c = 0; c < ncols; ++c) {
      const size_t i = elev.index(r, c);
      const bool edge = r == 0 || c == 0 || r == nrows - 1 || c == ncols - 1;
      if (std::isnan(elev[i])) {
        code[i] = kNoFlow;
      } else if (edge || (holes && on_rim(elev, r, c))) {
        code[i] = code_out_of_terrain(elev, r, c);
        open.push({elev[i], static_cast<uint32_t>(i)});
      }
    }
  // The flood visits rasters in order of height, far apart in memory: the
  // elevation and code of a raster are kept side by side for it, so that a
  // visit touches one cache line per neighbouring row instead of two. The
  // grids are given up while the flood runs and rebuilt after it.
  std::vector<FloodRaster> at(elev.size());
  for (size_t i = 0; i < at.size(); ++i) at[i] = FloodRaster(elev[i], code[i]);
  std::vector<float>().swap(elev.v);
  std::vector<uint8_t>().swap(code.v);
  while (!open.empty() || !pit.empty()) {
    uint32_t i;
    if (!pit.empty()) {
      i = pit.front();
      pit.pop_front();
    } else {
      i = open.top().index;
      open.pop();
    }
    // The next raster of the flood is known already: its neighbourhood is
    // fetched from memory while this one is worked on.
    if (!pit.empty() || !open.empty()) {
      const size_t coming = pit.empty() ? open.top().index : pit.front();
      for (size_t row = coming >= static_cast<size_t>(ncols) ? coming - ncols : coming;
           row <= coming + ncols && row < at.size(); row += ncols)
        __builtin_prefetch(&at[row > 0 ? row - 1 : 0]);
    }
    const int r = static_cast<int>(i / ncols), c = static_cast<int>(i % ncols);
    const float here = at[i].elev();
    for (int k : kNeighbourCodes) {
      const int nr = r + target_drow(k), nc = c + target_dcol(k);
      if (nr < 0 || nr >= nrows || nc < 0 || nc >= ncols) continue;
      const size_t n = static_cast<size_t>(nr) * ncols + nc;
      FloodRaster& next = at[n];
      if (next.code != kUnvisited) continue;
      next.code = code_toward(c - nc, r - nr);
      const float e = next.elev();
      if (e <= here) {
        raised += e < here;
        next.set_elev(here);
        pit.push_back(static_cast<uint32_t>(n));
      } else {
        open.push({e, static_cast<uint32_t>(n)});
      }
    }
  }
  elev.v.resize(at.size());
  code.v.resize(at.size());
  for (size_t i = 0; i < at.size(); ++i) {
    elev[i] = at[i].elev();
    code[i] = at[i].code;
  }
  std::vector<FloodRaster>().swap(at);
  // Steepest descent wherever a strictly lower neighbour exists. Paths that
  // keep to the flood directions only run on flats, towards rasters flooded
  // earlier, so no path can loop.
  // Away from the edge every neighbour is on the grid and goes unchecked.
  auto descend = [&](int r, int c, auto away_from_edge) {
    const size_t i = elev.index(r, c);
    if (code[i] == kNoFlow) return;
    const float here = elev[i];
    double best = 0;
    int best_k = 0;
    for (int k : kNeighbourCodes) {
      const int nr = r + target_drow(k), nc = c + target_dcol(k);
      if (!away_from_edge && !elev.contains(nr, nc)) continue;
      const float e = elev.at(nr, nc);
      if (std::isnan(e) || !(e < here)) continue;
      const double slope = (here - e) / step_sides(k);
      if (slope > best) best = slope, best_k = k;
    }
    if (best_k) code[i] = static_cast<uint8_t>(best_k);
  };
  for (int r = 0; r < nrows; ++r) {
    const bool edge_row = r == 0 || r == nrows - 1;
    for (int c = 0; c < ncols; ++c)
      if (edge_row || c == 0 || c == ncols - 1)
        descend(r, c, std::false_type{});
      else
        descend(r, c, std::true_type{});
  }
  return raised;
}

Drainage drain(Grid<float> elev) {
  Drainage d;
  d.elev = std::move(elev);
  d.raised = fill_and_direct(d.elev, d.code);

  // Upslope areas by accumulation in topological order: a raster is passed
  // on once every raster draining into it has been counted.
  const size_t n = d.code.size();
  std::vector<uint8_t> pending(n, 0);  // inflows not yet counted (at most 8)
  for (size_t i = 0; i < n; ++i) {
    const size_t t = downstream(d.code, i);
    if (t != kNoRaster) ++pending[t];
  }
  d.uparea = Grid<uint32_t>(d.code.nrows, d.code.ncols, 0);
  d.order.reserve(n);
  for (size_t i = 0; i < n; ++i)
    if (d.code[i] != kNoFlow && pending[i] == 0) d.order.push_back(static_cast<uint32_t>(i));
  for (size_t head = 0; head < d.order.size(); ++head) {
    prefetch_along(d.order, head, kAhead, d.code.v.data(), d.uparea.v.data(), pending.data());
    const size_t i = d.order[head];
    d.uparea[i] += 1;
    const size_t t = downstream(d.code, i);
    if (t == kNoRaster) {
      if (d.outlet == kNoRaster || d.uparea[i] > d.uparea[d.outlet]) d.outlet = i;
      continue;
    }
    d.uparea[t] += d.uparea[i];
    if (--pending[t] == 0) d.order.push_back(static_cast<uint32_t>(t));
  }
  size_t terrain = 0;
  for (uint8_t k : d.code.v) terrain += k != kNoFlow;
  if (d.order.size() != terrain || d.outlet == kNoRaster)
    throw TerrainError("internal error: the flow directions form a loop");

  // The watershed: rasters whose path reaches the outlet, downstream first.
  d.inside = Grid<uint8_t>(d.code.nrows, d.code.ncols, 0);
  d.inside[d.outlet] = 1;
  for (size_t j = d.order.size(); j-- > 0;) {
    prefetch_along(d.order, j, -kAhead, d.code.v.data(), d.inside.v.data());
    const size_t i = d.order[j];
    const size_t t = downstream(d.code, i);
    if (t != kNoRaster && d.inside[t]) d.inside[i] = 1;
  }
  d.watershed_rasters = d.uparea[d.outlet];
  return d;
}

}  // namespace terrain

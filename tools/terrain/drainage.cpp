#include "drainage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "flow_codes.h"
#include "scratch_array.h"
#include "terrain_error.h"

namespace terrain {
namespace {

constexpr uint8_t kUnvisited = 255;
constexpr std::ptrdiff_t kAhead = 64;  // steps of a walk along the order fetched ahead

struct Open {
  float elev;
  uint32_t index;
};

// The rasters waiting above the level of the flood, lowest first: a binary
// heap making exactly the moves of the standard library's, so that rasters
// of equal height leave in the order they always have (the directions on
// flats depend on it), with the child chosen without a branch: the choice
// is a coin toss the processor cannot predict.
class OpenHeap {
 public:
  bool empty() const { return v_.empty(); }
  uint32_t top() const { return v_[0].index; }
  void push(Open x) {
    v_.push_back(x);
    sift_up(v_.size() - 1, x);
  }
  void pop() {
    const size_t len = v_.size() - 1;
    if (len > 0) {
      const Open last = v_[len];
      Open* h = v_.data();
      // The hole at the top goes down to a leaf, always to the lower child
      // (the left one when both are as high) ...
      size_t hole = 0, child = 0;
      while (child < (len - 1) / 2) {
        if (4 * hole + 3 < len) __builtin_prefetch(&h[4 * hole + 3]);  // the grandchildren
        child = 2 * (child + 1);
        child -= h[child].elev > h[child - 1].elev;
        h[hole] = h[child];
        hole = child;
      }
      if ((len & 1) == 0 && child == (len - 2) / 2) {
        child = 2 * (child + 1);
        h[hole] = h[child - 1];
        hole = child - 1;
      }
      // ... and the last entry rises from there to its place.
      sift_up(hole, last);
    }
    v_.pop_back();
  }

 private:
  void sift_up(size_t hole, Open x) {
    Open* h = v_.data();
    while (hole > 0) {
      const size_t parent = (hole - 1) / 2;
      if (!(h[parent].elev > x.elev)) break;
      h[hole] = h[parent];
      hole = parent;
    }
    h[hole] = x;
  }
  std::vector<Open> v_;
};

// A raster as the flood and the walks along the flow see it, in a grid with
// a ring of one raster without terrain all round, so that no neighbour of a
// terrain raster needs a bounds check. Everything a step reads of a raster
// lies in these eight bytes: one cache line per neighbouring row.
struct Cell {
  uint32_t word;    // the filled elevation (float bits) until the flood ends, then the upslope area
  uint8_t code;     // flow-direction code; kUnvisited before the flood reaches the raster
  uint8_t pending;  // inflows not yet counted by the accumulation
  uint8_t inside;   // 1 once known to drain to the outlet
  uint8_t unused;
  float elev() const { return std::bit_cast<float>(word); }
  void set_elev(float e) { word = std::bit_cast<uint32_t>(e); }
};
static_assert(sizeof(Cell) == 8);

// First-in, first-out queue of the rasters raised to the level of the flood:
// a vector read from the front, emptied whenever it runs dry.
class Fifo {
 public:
  bool empty() const { return head_ == v_.size(); }
  void push(uint32_t i) { v_.push_back(i); }
  uint32_t front() const { return v_[head_]; }
  uint32_t pop() {
    const uint32_t i = v_[head_++];
    if (head_ == v_.size()) v_.clear(), head_ = 0;
    return i;
  }

 private:
  std::vector<uint32_t> v_;
  size_t head_ = 0;
};

// p / d for every p below 2^32 by one multiplication (d at least 2).
class Divider {
 public:
  explicit Divider(uint32_t d) : m_(~uint64_t{0} / d + 1) {}
  uint32_t operator()(uint32_t p) const {
    return static_cast<uint32_t>((static_cast<unsigned __int128>(p) * m_) >> 64);
  }

 private:
  uint64_t m_;
};

// Code of a raster at the rim of the terrain that has no lower neighbour: it
// drains straight off the grid, or into a neighbouring hole of no data.
uint8_t code_out_of_terrain(const Grid<float>& elev, int r, int c) {
  if (r == 0) return d8::code_toward(0, -1);
  if (r == elev.nrows - 1) return d8::code_toward(0, 1);
  if (c == 0) return d8::code_toward(-1, 0);
  if (c == elev.ncols - 1) return d8::code_toward(1, 0);
  for (int k : d8::kNeighbourCodes) {
    const int nr = r + d8::target_drow(k), nc = c + d8::target_dcol(k);
    if (std::isnan(elev.at(nr, nc))) return static_cast<uint8_t>(k);
  }
  return d8::kSelf;  // not reached: only rim rasters seed the flood
}

bool on_rim(const Grid<float>& elev, int r, int c) {
  if (r == 0 || c == 0 || r == elev.nrows - 1 || c == elev.ncols - 1) return true;
  for (int k : d8::kNeighbourCodes)
    if (std::isnan(elev.at(r + d8::target_drow(k), c + d8::target_dcol(k)))) return true;
  return false;
}

// The grid of Cells with its ring, and the offset on it of each flow code.
struct RingedGrid {
  int nrows = 0, ncols = 0;
  size_t width = 0;         // of the grid with its ring
  std::ptrdiff_t to[10]{};  // offset to the raster that code k drains to
  ScratchArray<Cell> at;
  size_t terrain = 0;  // rasters with terrain
  bool holes = false;  // rasters without terrain inside the grid
  uint32_t index(int r, int c) const { return static_cast<uint32_t>((r + 1) * width + (c + 1)); }
};

// What the walks over the ringed grid read at every step, held by each walk
// as its own: a store to a Cell's bytes could otherwise be taken to change
// the offsets or where the cells lie, and both be read again at every step.
struct Walk {
  Cell* at;
  std::ptrdiff_t to[10];
  explicit Walk(RingedGrid& g) : at(g.at.data()) { std::copy(g.to, g.to + 10, to); }
  // The raster p drains to, or 0 (ring: no raster).
  uint32_t downstream_of(uint32_t p) const {
    const int k = at[p].code;
    if (k == d8::kSelf) return 0;
    const uint32_t t = static_cast<uint32_t>(p + to[k]);
    return at[t].code == d8::kNoFlow ? 0 : t;
  }
};

// The elevations on the ringed grid, every raster with terrain unvisited.
RingedGrid ring_grid(const Grid<float>& elev) {
  RingedGrid g;
  const int nrows = g.nrows = elev.nrows, ncols = g.ncols = elev.ncols;
  const size_t width = g.width = static_cast<size_t>(ncols) + 2;
  // A neighbour reached from a raster by the offset of k drains back into it
  // with code 10 - k.
  for (int k = 0; k < 10; ++k)
    g.to[k] = static_cast<std::ptrdiff_t>(d8::target_drow(k)) * static_cast<std::ptrdiff_t>(width) +
              d8::target_dcol(k);
  g.at = ScratchArray<Cell>((static_cast<size_t>(nrows) + 2) * width);
  ScratchArray<Cell>& at = g.at;
  const Cell ring{std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN()), d8::kNoFlow, 0,
                  0, 0};
  for (size_t c = 0; c < width; ++c) at[c] = ring, at[(nrows + 1) * width + c] = ring;
  for (int r = 0; r < nrows; ++r) {
    at[(r + 1) * width] = ring;
    at[(r + 1) * width + ncols + 1] = ring;
    const float* z = &elev.v[elev.index(r, 0)];
    Cell* row = &at[g.index(r, 0)];
    for (int c = 0; c < ncols; ++c) {
      const bool none = std::isnan(z[c]);
      g.holes |= none;
      g.terrain += !none;
      row[c] = Cell{std::bit_cast<uint32_t>(z[c]), none ? d8::kNoFlow : kUnvisited, 0, 0, 0};
    }
  }
  return g;
}

// Priority flood from the rim: a raster reached from a lower one is raised
// to it (filling the depression) and first given the direction back to the
// raster that reached it, which is the way out of any flat or pit. Then
// steepest descent wherever a strictly lower neighbour exists. Counts each
// raster's inflows for the accumulation; returns the rasters raised.
size_t flood(const Grid<float>& elev, RingedGrid& g) {
  const int nrows = g.nrows, ncols = g.ncols;
  const size_t width = g.width;
  const Walk w(g);
  Cell* const at = w.at;
  const std::ptrdiff_t* const to = w.to;
  OpenHeap open;
  Fifo pit;
  // Without holes of no data only the grid's edge is rim.
  for (int r = 0; r < nrows; ++r)
    for (int c = 0; c < ncols; ++c) {
      const size_t i = elev.index(r, c);
      const bool edge = r == 0 || c == 0 || r == nrows - 1 || c == ncols - 1;
      if (!std::isnan(elev[i]) && (edge || (g.holes && on_rim(elev, r, c)))) {
        const uint32_t p = g.index(r, c);
        at[p].code = code_out_of_terrain(elev, r, c);
        open.push({elev[i], p});
      }
    }
  size_t raised = 0;
  while (!open.empty() || !pit.empty()) {
    uint32_t p;
    if (!pit.empty()) {
      p = pit.pop();
    } else {
      p = open.top();
      open.pop();
    }
    // The next raster of the flood is known already: its neighbourhood is
    // fetched from memory while this one is worked on.
    if (!pit.empty() || !open.empty()) {
      const uint32_t coming = pit.empty() ? open.top() : pit.front();
      __builtin_prefetch(&at[coming - width - 1]);
      __builtin_prefetch(&at[coming - 1]);
      __builtin_prefetch(&at[coming + width - 1]);
    }
    const float here = at[p].elev();
#pragma GCC unroll 8
    for (int k : d8::kNeighbourCodes) {
      const uint32_t n = static_cast<uint32_t>(p + to[k]);
      Cell& next = at[n];
      if (next.code != kUnvisited) continue;
      next.code = static_cast<uint8_t>(10 - k);
      const float e = next.elev();
      if (e <= here) {
        raised += e < here;
        next.set_elev(here);
        pit.push(n);
      } else {
        open.push({e, n});
      }
    }
    // Every neighbour now has its final height: steepest descent wherever a
    // strictly lower neighbour exists. Paths that keep to the flood
    // directions only run on flats, towards rasters flooded earlier, so no
    // path can loop; and every raster drains to one flooded before it.
    double best = 0;
    int best_k = 0;
#pragma GCC unroll 8
    for (int k : d8::kNeighbourCodes) {
      const float e = at[p + to[k]].elev();
      if (std::isnan(e) || !(e < here)) continue;
      const double slope = (here - e) / d8::step_sides(k);
      if (slope > best) best = slope, best_k = k;
    }
    Cell& cell = at[p];
    if (best_k) cell.code = static_cast<uint8_t>(best_k);
    if (cell.code != d8::kSelf) {
      Cell& t = at[p + to[cell.code]];
      t.pending += t.code != d8::kNoFlow;
    }
  }
  return raised;
}

// The filled elevations and flow codes, out of the ringed grid, whose words
// then start the count of upslope areas at 0.
void take_flood(RingedGrid& g, Grid<float>& elev, Drainage& d) {
  d.code = Grid<uint8_t>(g.nrows, g.ncols);
  for (int r = 0; r < g.nrows; ++r) {
    Cell* row = &g.at[g.index(r, 0)];
    float* z = &elev.v[elev.index(r, 0)];
    uint8_t* k = &d.code.v[d.code.index(r, 0)];
    for (int c = 0; c < g.ncols; ++c) {
      z[c] = row[c].elev();
      k[c] = row[c].code;
      row[c].word = 0;
    }
  }
}

// Upslope areas by accumulation in topological order: a raster is passed on
// once every raster draining into it has been counted. `order` holds indices
// of the ringed grid. Returns the watershed outlet, the raster draining most
// of those whose flow leaves the terrain.
uint32_t accumulate(RingedGrid& g, std::vector<uint32_t>& order) {
  const Walk w(g);
  Cell* const at = w.at;
  order.reserve(g.terrain);
  for (int r = 0; r < g.nrows; ++r) {
    const uint32_t p0 = g.index(r, 0);
    for (uint32_t p = p0; p < p0 + static_cast<uint32_t>(g.ncols); ++p)
      if (at[p].code != d8::kNoFlow && at[p].pending == 0) order.push_back(p);
  }
  uint32_t outlet = 0;
  for (size_t head = 0; head < order.size(); ++head) {
    if (head + kAhead < order.size()) __builtin_prefetch(&at[order[head + kAhead]]);
    const uint32_t p = order[head];
    Cell& cell = at[p];
    cell.word += 1;
    const uint32_t t = w.downstream_of(p);
    if (t == 0) {
      if (outlet == 0 || cell.word > at[outlet].word) outlet = p;
      continue;
    }
    at[t].word += cell.word;
    if (--at[t].pending == 0) order.push_back(t);
  }
  if (order.size() != g.terrain || outlet == 0)
    throw TerrainError("internal error: the flow directions form a loop");
  return outlet;
}

// The watershed: rasters whose path reaches the outlet, downstream first.
void mark_watershed(RingedGrid& g, const std::vector<uint32_t>& order, uint32_t outlet) {
  const Walk w(g);
  Cell* const at = w.at;
  at[outlet].inside = 1;
  for (size_t j = order.size(); j-- > 0;) {
    if (j >= static_cast<size_t>(kAhead)) __builtin_prefetch(&at[order[j - kAhead]]);
    const uint32_t p = order[j];
    const uint32_t t = w.downstream_of(p);
    if (t != 0 && at[t].inside) at[p].inside = 1;
  }
}

// The upslope areas and the watershed, out of the ringed grid; the order and
// the outlet back from it: row r + 1, column c + 1 there is r * ncols + c here.
void take_areas(const RingedGrid& g, uint32_t outlet, Drainage& d) {
  d.uparea = Grid<uint32_t>(g.nrows, g.ncols);
  d.inside = Grid<uint8_t>(g.nrows, g.ncols);
  for (int r = 0; r < g.nrows; ++r) {
    const Cell* row = &g.at[g.index(r, 0)];
    uint32_t* up = &d.uparea.v[d.uparea.index(r, 0)];
    uint8_t* in = &d.inside.v[d.inside.index(r, 0)];
    for (int c = 0; c < g.ncols; ++c) up[c] = row[c].word, in[c] = row[c].inside;
  }
  d.watershed_rasters = g.at[outlet].word;
}

void unring_order(const RingedGrid& g, uint32_t outlet, Drainage& d) {
  const Divider row_of(static_cast<uint32_t>(g.width));
  const uint32_t width = static_cast<uint32_t>(g.width), ncols = static_cast<uint32_t>(g.ncols);
  auto plain = [&](uint32_t p) {
    const uint32_t r = row_of(p);
    return (r - 1) * ncols + (p - r * width - 1);
  };
  for (uint32_t& p : d.order) p = plain(p);
  d.outlet = plain(outlet);
}

}  // namespace

Drainage drain(Grid<float> elev) {
  RingedGrid g = ring_grid(elev);
  Drainage d;
  d.raised = flood(elev, g);
  take_flood(g, elev, d);
  d.elev = std::move(elev);
  const uint32_t outlet = accumulate(g, d.order);
  mark_watershed(g, d.order, outlet);
  take_areas(g, outlet, d);
  g.at.release();
  unring_order(g, outlet, d);
  return d;
}

}  // namespace terrain

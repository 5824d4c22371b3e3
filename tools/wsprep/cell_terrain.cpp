#include "cell_terrain.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include "flow_codes.h"
#include "prep_error.h"
#include "reach_path.h"
#include "terrain_error.h"

namespace wsprep {
namespace {

// A convex slope steepens downhill, a concave one flattens: the lower half of
// the overland paths must be this much steeper (or flatter) than the upper.
constexpr double kShapeRatio = 1.1;

// Marks a raster whose overland flow has been followed.
constexpr uint8_t kFollowed = 0xff;
// The flow of a raster leaves the grid or stops.
constexpr uint32_t kNowhere = std::numeric_limits<uint32_t>::max();

struct Sums {
  double slope = 0, bank_slope = 0, upper = 0, lower = 0;
  double path = 0, drained = 0;  // paths' lengths times the rasters they drain; those rasters
  uint32_t banks = 0, uppers = 0, lowers = 0;
};

// The reaches of the cells: the flow paths of terrain::reach_paths, read on
// the rasters. The slope column of Kalvor_Reach.dat is not used: an older or
// another program's project may hold slopes that do not follow its DEM, and
// the model must take what the DEM says.
struct Reach {
  double length_m = 0, slope = 0;
};

std::vector<Reach> measure_reaches(const TerrainDir& t) {
  const size_t cells = t.cells.size();
  std::vector<size_t> outlets(cells);
  std::vector<uint32_t> receiving(cells, 0);
  for (size_t k = 0; k < cells; ++k) {
    const GridCell& g = t.cells[k];
    outlets[k] = t.cell_of.index(g.outlet_row, g.outlet_col);
    // The receiving cell's raster holds its index + 1, as reach_paths counts.
    if (g.receiving) {
      int tr = 0, tc = 0;
      if (drains_to(t, g.outlet_row, g.outlet_col, tr, tc)) receiving[k] = t.cell_of.at(tr, tc);
    }
  }
  std::vector<terrain::ReachPath> paths;
  try {
    paths = terrain::reach_paths(
        terrain::GridCells{t.flow, t.elev, t.cell_of, t.strahler, outlets, receiving});
  } catch (const terrain::TerrainError& e) {
    throw PrepError((t.dir / "Kalvor_Reach.dat").string() + ": " + e.what());
  }
  std::vector<Reach> out(cells);
  for (size_t k = 0; k < cells; ++k) {
    // A reach without a path in its cell (an outlet no raster drains into)
    // conveys the cell's water over the outlet's one step out.
    const double sides = paths[k].length > 0 ? paths[k].length : d8::step_sides(t.flow[outlets[k]]);
    out[k].length_m = sides * t.raster_m;
    out[k].slope = terrain::reach_slope(paths[k].drop, out[k].length_m);
  }
  return out;
}

// Each raster's flow as the measures follow it, on the whole grid.
struct FlowPaths {
  std::unique_ptr<uint32_t[]> down;     // the raster it drains to, or kNowhere
  std::unique_ptr<float[]> len;         // overland: longest flow length from above, raster sides
  std::unique_ptr<uint32_t[]> drained;  // overland: rasters of its cell draining through it
  std::vector<uint8_t> inflows;         // overland: rasters of its cell not yet followed into it
  size_t overland = 0;                  // overland rasters in cells
};

// The channel rasters of each cell and their highest Strahler order.
void count_channels(const TerrainDir& t, std::vector<CellTerrain>& out) {
  const uint32_t* cell = t.cell_of.v.data();
  const uint8_t* order = t.strahler.v.data();
  for (size_t i = 0; i < t.cell_of.v.size(); ++i)
    if (cell[i] && order[i]) {
      CellTerrain& c = out[cell[i] - 1];
      c.channel_rasters += 1;
      c.max_order = std::max<int>(c.max_order, order[i]);
    }
}

// Land slope at raster i (row r, column c): the gradient of the
// finite-difference plane through the four neighbours, central differences
// (Zevenbergen and Thorne 1987): sqrt(((z_E - z_W) / 2d)^2 + ((z_N - z_S) /
// 2d)^2); at the watershed's edge the difference is one-sided, from the
// raster itself to its neighbour inside.
double land_gradient(const TerrainDir& t, size_t i, int r, int c) {
  const int nrows = t.nrows, ncols = t.ncols;
  const uint32_t* cell = t.cell_of.v.data();
  const float* z = t.elev.v.data();
  const double side_m = t.raster_m;
  const bool w = c > 0 && cell[i - 1], e = c + 1 < ncols && cell[i + 1];
  const bool no = r > 0 && cell[i - ncols], so = r + 1 < nrows && cell[i + ncols];
  const double gx = w && e ? (z[i + 1] - z[i - 1]) / (2 * side_m)
                    : e    ? (z[i + 1] - z[i]) / side_m
                    : w    ? (z[i] - z[i - 1]) / side_m
                           : 0.0;
  const double gy = no && so ? (z[i - ncols] - z[i + ncols]) / (2 * side_m)
                    : no     ? (z[i - ncols] - z[i]) / side_m
                    : so     ? (z[i] - z[i + ncols]) / side_m
                             : 0.0;
  return std::sqrt(gx * gx + gy * gy);
}

// Whether the raster at (r, c) touches a channel raster of its cell k.
bool beside_channel(const TerrainDir& t, int r, int c, uint32_t k) {
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc)
      if (r + dr >= 0 && r + dr < t.nrows && c + dc >= 0 && c + dc < t.ncols) {
        const size_t j = static_cast<size_t>(r + dr) * t.ncols + (c + dc);
        if (t.cell_of.v[j] == k && t.strahler.v[j]) return true;
      }
  return false;
}

// One pass in row order: the land slope of each cell and of its rasters
// beside the channel, where each raster's flow goes and how many overland
// rasters of its own cell flow into it.
FlowPaths survey_rasters(const TerrainDir& t, std::vector<CellTerrain>& out,
                         std::vector<Sums>& sum) {
  const int nrows = t.nrows, ncols = t.ncols;
  const size_t n = static_cast<size_t>(nrows) * ncols;
  const uint32_t* cell = t.cell_of.v.data();
  const uint8_t* code = t.flow.v.data();
  const uint8_t* order = t.strahler.v.data();
  FlowPaths f;
  f.down = std::make_unique_for_overwrite<uint32_t[]>(n);
  f.len = std::make_unique_for_overwrite<float[]>(n);
  f.drained = std::make_unique_for_overwrite<uint32_t[]>(n);
  f.inflows.assign(n, 0);
  for (int r = 0; r < nrows; ++r)
    for (int c = 0; c < ncols; ++c) {
      const size_t i = static_cast<size_t>(r) * ncols + c;
      const uint32_t k = cell[i];
      const int fc = code[i];
      const int tr = r + d8::target_drow(fc), tc = c + d8::target_dcol(fc);
      f.down[i] = d8::is_step(fc) && tr >= 0 && tr < nrows && tc >= 0 && tc < ncols
                      ? static_cast<uint32_t>(static_cast<size_t>(tr) * ncols + tc)
                      : kNowhere;
      if (!k) continue;
      const double g = land_gradient(t, i, r, c);
      CellTerrain& ct = out[k - 1];
      Sums& s = sum[k - 1];
      ct.rasters += 1;
      s.slope += g;
      if (order[i]) continue;
      ++f.overland;
      f.len[i] = 0;
      f.drained[i] = 0;
      if (const uint32_t to = f.down[i]; to != kNowhere && cell[to] == k && !order[to])
        ++f.inflows[to];
      if (ct.channel_rasters && beside_channel(t, r, c, k)) s.bank_slope += g, s.banks += 1;
    }
  return f;
}

// USLE slope length: the overland flow distance from where flow begins to
// where it concentrates in a channel (Wischmeier and Smith 1978,
// Agriculture Handbook 537) - here a channel raster of netw.out - or to
// where it leaves the cell, since the model hands a cell's runoff to the
// next cell's reach and not to its slopes. Each end of an overland path
// inside the cell takes the D8 flow length from the most distant raster
// draining to it, and the cell's slope length is the mean over those ends
// weighted by the rasters each drains: the slope length an average spot of
// the cell lies on, whatever the number of short paths that merely clip a
// corner of it. Above 1,000 ft it is cut to 1,000 ft (RUSLE practice,
// Renard et al. 1997).
//
// Each path is followed downhill from a raster nothing flows into, and on
// through every raster whose inflows are all done: every raster once, with
// no queue. Throws PrepError when the flow runs in a circle.
void follow_overland_paths(const TerrainDir& t, FlowPaths& f, std::vector<Sums>& sum) {
  const size_t n = t.cell_of.v.size();
  const uint32_t* cell = t.cell_of.v.data();
  const uint8_t* code = t.flow.v.data();
  const uint8_t* order = t.strahler.v.data();
  size_t followed = 0;
  for (size_t s0 = 0; s0 < n; ++s0) {
    if (!cell[s0] || order[s0] || f.inflows[s0] != 0) continue;
    for (size_t i = s0;;) {
      f.inflows[i] = kFollowed;
      ++followed;
      f.drained[i] += 1;
      const float run = f.len[i] + static_cast<float>(d8::step_sides(code[i]));
      const uint32_t to = f.down[i];
      if (to != kNowhere && cell[to] == cell[i] && !order[to]) {
        f.len[to] = std::max(f.len[to], run);
        f.drained[to] += f.drained[i];
        if (--f.inflows[to] != 0) break;
        i = to;
      } else {
        Sums& s = sum[cell[i] - 1];
        s.path += double{run} * f.drained[i];
        s.drained += f.drained[i];
        break;
      }
    }
  }
  if (followed != f.overland) {
    size_t i = 0;
    while (!cell[i] || order[i] || f.inflows[i] == kFollowed) ++i;
    throw PrepError((t.dir / "flovec.out").string() + ": the flow through row " +
                    std::to_string(i / t.ncols + 1) + ", column " +
                    std::to_string(i % t.ncols + 1) + " runs in a circle inside cell " +
                    std::to_string(t.cells[cell[i] - 1].id));
  }
}

// Slope shape: the fall per length of the upper and the lower half of the
// overland paths.
void sum_path_halves(const TerrainDir& t, const FlowPaths& f, std::vector<Sums>& sum) {
  const uint32_t* cell = t.cell_of.v.data();
  const uint8_t* code = t.flow.v.data();
  const float* z = t.elev.v.data();
  const uint8_t* order = t.strahler.v.data();
  for (size_t i = 0; i < t.cell_of.v.size(); ++i) {
    const uint32_t k = cell[i];
    if (!k || order[i]) continue;
    const uint32_t to = f.down[i];
    if (to == kNowhere || !cell[to]) continue;
    Sums& s = sum[k - 1];
    const double step = d8::step_sides(code[i]);
    const double fall = std::max(0.0, double{z[i]} - z[to]) / (step * t.raster_m);
    if (f.len[i] + step / 2 < s.path / s.drained / 2)
      s.upper += fall, s.uppers += 1;
    else
      s.lower += fall, s.lowers += 1;
  }
}

// The direction from the cell to the grid cell it drains into; the outlet
// cell takes the last step of its outlet raster (south when it has none).
int cell_direction(const TerrainDir& t, const GridCell& g) {
  if (!g.receiving) {
    const int f = t.flow.at(g.outlet_row, g.outlet_col);
    return d8::is_step(f) ? d8::model_direction(d8::target_drow(f), d8::target_dcol(f)) : 5;
  }
  // The cells are in ascending IDs and the receiving cell is one of them.
  const GridCell* to = &*std::lower_bound(t.cells.begin(), t.cells.end(), g.receiving,
                                          [](const GridCell& c, uint32_t id) { return c.id < id; });
  const int direction = d8::model_direction(to->grid_row - g.grid_row, to->grid_col - g.grid_col);
  if (!direction)
    throw PrepError((t.dir / "flowgraf.rpt").string() + ": cell " + std::to_string(g.id) +
                    " drains into cell " + std::to_string(g.receiving) +
                    ", which is not its neighbour on the grid");
  return direction;
}

// A cell's measures from its sums.
void finish_cell(const TerrainDir& t, const GridCell& g, const Sums& s, CellTerrain& c) {
  c.slope_percent = std::min(kMaxSlopePercent, 100 * s.slope / c.rasters);
  c.side_slope_percent =
      s.banks ? std::min(kMaxSlopePercent, 100 * s.bank_slope / s.banks) : c.slope_percent;
  // A cell all of channel rasters has no overland path: one raster side.
  c.path_length_ft = (s.drained > 0 ? s.path / s.drained : 1.0) * (t.raster_m * kFeetPerMetre);
  c.slope_length_ft = std::clamp(c.path_length_ft, 1.0, kMaxSlopeLengthFt);
  if (s.uppers && s.lowers) {
    const double up = s.upper / s.uppers, low = s.lower / s.lowers;
    if (low > up * kShapeRatio)
      c.shape = 2;
    else if (low * kShapeRatio < up)
      c.shape = 3;
  }
  c.direction = cell_direction(t, g);
}

}  // namespace

std::vector<CellTerrain> measure_cells(const TerrainDir& t) {
  // The reaches are worked on a thread of their own while the slopes are
  // measured here; without a thread, after them.
  std::future<std::vector<Reach>> reaches;
  try {
    reaches = std::async(std::launch::async, measure_reaches, std::cref(t));
  } catch (const std::system_error&) {
    reaches = std::async(std::launch::deferred, measure_reaches, std::cref(t));
  }
  std::vector<CellTerrain> out(t.cells.size());
  std::vector<Sums> sum(t.cells.size());
  count_channels(t, out);
  FlowPaths paths = survey_rasters(t, out, sum);
  follow_overland_paths(t, paths, sum);
  sum_path_halves(t, paths, sum);
  for (size_t k = 0; k < out.size(); ++k) finish_cell(t, t.cells[k], sum[k], out[k]);
  const std::vector<Reach> reach = reaches.get();
  for (size_t k = 0; k < out.size(); ++k) {
    out[k].reach_length_m = reach[k].length_m;
    out[k].reach_slope = reach[k].slope;
  }
  return out;
}

}  // namespace wsprep

#include "kalvor_model.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "flow_codes.h"
#include "ordered_pieces.h"
#include "reach_path.h"
#include "terrain_error.h"

namespace terrain {
namespace {

constexpr uint32_t kMaxCellId = 9999999;  // 7 digits keep a blank in an 8-column field

bool has_elev(const Grid<float>& e, int r, int c) {
  return e.contains(r, c) && !std::isnan(e.at(r, c));
}

// Elevation gradient between the rasters before and after (r, c) along one
// axis: central where both have terrain, one-sided at the edge of the
// terrain, 0 for a raster with neither.
double gradient(const Grid<float>& e, int r, int c, int dr, int dc, double cellsize_m) {
  const bool ahead = has_elev(e, r + dr, c + dc), behind = has_elev(e, r - dr, c - dc);
  const double z = e.at(r, c);
  if (ahead && behind) return (e.at(r + dr, c + dc) - e.at(r - dr, c - dc)) / (2 * cellsize_m);
  if (ahead) return (e.at(r + dr, c + dc) - z) / cellsize_m;
  if (behind) return (z - e.at(r - dr, c - dc)) / cellsize_m;
  return 0;
}

// Per-raster terrain measures, summed into the cell that holds the raster.
void add_raster(KalvorCell& cell, const Drainage& d, const Network& net, size_t i,
                double cellsize_m) {
  const int ncols = d.elev.ncols;
  const int r = static_cast<int>(i / ncols), c = static_cast<int>(i % ncols);
  const double z = d.elev[i];
  const double gx = gradient(d.elev, r, c, 0, 1, cellsize_m);   // towards the east
  const double gy = gradient(d.elev, r, c, -1, 0, cellsize_m);  // towards the north
  if (cell.rasters == 0) cell.elev_min = cell.elev_max = d.elev[i];
  cell.rasters += 1;
  cell.channel_rasters += net.strahler[i] != 0;
  cell.elev_sum += z;
  cell.slope_sum += std::hypot(gx, gy);
  cell.grad_x += gx;
  cell.grad_y += gy;
  cell.row_sum += r + 1;
  cell.col_sum += c + 1;
  cell.elev_min = std::min(cell.elev_min, d.elev[i]);
  cell.elev_max = std::max(cell.elev_max, d.elev[i]);
  // The outlet drains the most rasters; of several that drain as many (on a
  // plane, where D8 flow runs in parallel lines), the lowest.
  const uint32_t up = d.uparea[i], up_out = d.uparea[cell.outlet];
  if (cell.rasters == 1 || up > up_out || (up == up_out && d.elev[i] < d.elev[cell.outlet]))
    cell.outlet = i;
}

void build_square_grid(KalvorModel& m, const Drainage& d, const Network& net, double cellsize) {
  const int nrows = d.code.nrows, ncols = d.code.ncols, p = m.pixels_per_cell;
  int rmin = nrows, rmax = -1, cmin = ncols, cmax = -1;
  for (int r = 0; r < nrows; ++r)
    for (int c = 0; c < ncols; ++c)
      if (d.inside.at(r, c)) {
        rmin = std::min(rmin, r), rmax = std::max(rmax, r);
        cmin = std::min(cmin, c), cmax = std::max(cmax, c);
      }
  m.grid_start_row = rmin + 1;
  m.grid_start_col = cmin + 1;
  const int grid_rows = (rmax - rmin) / p + 1, grid_cols = (cmax - cmin) / p + 1;

  // Cells holding watershed rasters are numbered row by row.
  std::vector<uint32_t> number(static_cast<size_t>(grid_rows) * grid_cols, 0);
  for (int r = rmin; r <= rmax; ++r)
    for (int c = cmin; c <= cmax; ++c)
      if (d.inside.at(r, c))
        number[static_cast<size_t>((r - rmin) / p) * grid_cols + (c - cmin) / p] = 1;
  uint32_t count = 0;
  for (int gr = 0; gr < grid_rows; ++gr)
    for (int gc = 0; gc < grid_cols; ++gc) {
      uint32_t& n = number[static_cast<size_t>(gr) * grid_cols + gc];
      if (!n) continue;
      n = ++count;
      if (count > kMaxCellId)
        throw TerrainError("the square grid would have more than " + std::to_string(kMaxCellId) +
                           " cells; choose more rasters per side of a cell");
      KalvorCell cell;
      cell.id = count;
      cell.grid_row = gr + 1;
      cell.grid_col = gc + 1;
      m.cells.push_back(cell);
    }
  // A band of P raster rows holds whole cells: the bands are summed on
  // several threads, the rasters of every cell still in row order.
  for_each_piece(static_cast<size_t>(grid_rows), worker_threads(), [&](size_t gr) {
    const int top = rmin + static_cast<int>(gr) * p, bottom = std::min(rmax, top + p - 1);
    const uint32_t* numbers = &number[gr * grid_cols];
    for (int r = top; r <= bottom; ++r)
      for (int c = cmin; c <= cmax; ++c) {
        const size_t i = d.inside.index(r, c);
        if (!d.inside[i]) continue;
        const uint32_t id = numbers[(c - cmin) / p];
        m.cell_of[i] = id;
        add_raster(m.cells[id - 1], d, net, i, cellsize);
      }
  });

  // A cell's reach carries its flow to the cell the outlet raster drains to.
  // Upslope area grows along every flow path, so receiving cells have larger
  // outlets and the reaches form a tree down to the outlet cell.
  std::vector<uint32_t> by_area(m.cells.size());
  for (uint32_t j = 0; j < by_area.size(); ++j) by_area[j] = j;
  std::sort(by_area.begin(), by_area.end(), [&](uint32_t a, uint32_t b) {
    return d.uparea[m.cells[a].outlet] < d.uparea[m.cells[b].outlet];
  });
  m.reaches.resize(m.cells.size());
  std::vector<size_t> outlets(m.cells.size());
  std::vector<uint32_t> receiving(m.cells.size());
  for (const KalvorCell& cell : m.cells) {
    KalvorReach& reach = m.reaches[cell.id - 1];
    reach.id = cell.id;
    const size_t t = downstream(d.code, cell.outlet);
    reach.receiving = t == kNoRaster ? 0 : m.cell_of[t];
    reach.outlet_elev = d.elev[cell.outlet];
    outlets[cell.id - 1] = cell.outlet;
    receiving[cell.id - 1] = reach.receiving;
  }
  const std::vector<ReachPath> paths =
      reach_paths(GridCells{d.code, d.elev, m.cell_of, net.strahler, outlets, receiving});
  for (KalvorReach& reach : m.reaches) {
    const ReachPath& p = paths[reach.id - 1];
    // An outlet without inflow conveys the cell's water over its one step out.
    reach.length = p.length > 0 ? p.length : d8::step_sides(d.code[outlets[reach.id - 1]]);
    reach.drop = p.drop;
  }
  std::vector<double> total(m.cells.size(), 0);
  for (uint32_t j : by_area) {
    total[j] += m.cells[j].rasters;
    m.reaches[j].total_rasters = total[j];
    if (m.reaches[j].receiving) total[m.reaches[j].receiving - 1] += total[j];
  }
}

void build_amorphous(KalvorModel& m, const Drainage& d, const Network& net, double cellsize) {
  m.grid_start_row = 1;
  m.grid_start_col = 1;
  const size_t nchan = net.channels.size();
  if (10 * nchan + 3 > kMaxCellId)
    throw TerrainError("the network has " + std::to_string(nchan) +
                       " channels, too many for the cell tables; raise the channel threshold");
  // Hillslope rasters belong to the subarea of their code. A channel has no
  // cell of its own: its rasters are shared out in turn between the banks
  // (or go to the source area, or to a right bank made for them, when the
  // channel has no banks).
  std::vector<uint32_t> sides_of(nchan + 1, 0);  // bit t set: subarea t exists
  for (size_t i = 0; i < net.subwta.size(); ++i) {
    const uint32_t s = net.subwta[i];
    if (s && s % 10 != kChannelCell) sides_of[s / 10] |= 1u << (s % 10);
  }
  std::vector<int32_t> slot((nchan + 1) * 4, -1);  // cell of subarea (index, type)
  std::vector<uint32_t> turn(nchan + 1, 0);
  for (uint32_t i : d.order) {
    const uint32_t s = net.subwta[i];
    if (!s) continue;
    const uint32_t index = s / 10;
    uint32_t type = s % 10;
    if (type == kChannelCell) {
      const uint32_t sides = sides_of[index];
      const bool right = sides & (1u << kRightBank), left = sides & (1u << kLeftBank);
      if (right && left)
        type = (turn[index]++ % 2) ? kLeftBank : kRightBank;
      else if (left)
        type = kLeftBank;
      else if (right || !(sides & (1u << kSourceArea)))
        type = kRightBank;
      else
        type = kSourceArea;
    }
    int32_t& sl = slot[index * 4 + type];
    if (sl < 0) {
      sl = static_cast<int32_t>(m.cells.size());
      KalvorCell cell;
      cell.id = 10 * index + type;
      m.cells.push_back(cell);
    }
    m.cell_of[i] = m.cells[sl].id;
    add_raster(m.cells[sl], d, net, i, cellsize);
  }
  std::sort(m.cells.begin(), m.cells.end(),
            [](const KalvorCell& a, const KalvorCell& b) { return a.id < b.id; });

  for (const Channel& ch : net.channels) {
    KalvorReach reach;
    reach.id = ch.index;
    reach.receiving = ch.receiving;
    reach.total_rasters = d.uparea[ch.foot];
    reach.outlet_elev = d.elev[ch.foot];
    reach.length = ch.length;
    reach.drop = d.elev[ch.head] - d.elev[ch.foot];
    m.reaches.push_back(reach);
  }
}

}  // namespace

double aspect_degrees(double grad_x, double grad_y) {
  if (grad_x == 0 && grad_y == 0) return 0;
  // The ground faces down the gradient: towards (-grad_x, -grad_y).
  double deg = std::atan2(-grad_x, -grad_y) * 180.0 / 3.14159265358979323846;
  if (deg < 0) deg += 360;
  return deg;
}

KalvorModel build_kalvor(const Drainage& d, const Network& net, KalvorMode mode,
                         int pixels_per_cell, double cellsize_m) {
  if (pixels_per_cell < 1) throw TerrainError("a grid cell needs at least 1 raster per side");
  KalvorModel m;
  m.mode = mode;
  m.pixels_per_cell = pixels_per_cell;
  m.cell_of = Grid<uint32_t>(d.code.nrows, d.code.ncols, 0);
  if (mode == KalvorMode::kSquareGrid)
    build_square_grid(m, d, net, cellsize_m);
  else
    build_amorphous(m, d, net, cellsize_m);
  return m;
}

}  // namespace terrain

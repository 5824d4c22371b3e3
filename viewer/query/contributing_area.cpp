#include "query/contributing_area.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "raster/flow_direction.h"
#include "raster/numbers.h"
#include "raster/raster_access.h"
#include "raster/subwatershed_code.h"

namespace rillview {

namespace {

// The neighbour positions of the scan, in the order codes 1..9 name them; 5, the raster itself,
// is no neighbour.
constexpr std::array<int, 8> kNeighbourCodes = {1, 2, 3, 4, 6, 7, 8, 9};

// Room to reserve for the queue: the upslope area of the start raster when uparea.out gives one
// that fits the raster, else the raster's size when smaller. Never more than the raster holds.
std::size_t queue_capacity(const RasterState& state, int col, int row, std::int64_t rasters) {
  const auto upslope =
      getvalrec(state.work_dir + "uparea.out", firstbyte(state, row, col, false), false);
  const std::int64_t want = upslope && *upslope > 0 ? static_cast<std::int64_t>(*upslope) : 1;
  return static_cast<std::size_t>(std::min(want, rasters));
}

// The bits of code k as flow_grid holds it.
constexpr std::array<std::uint32_t, 10> kCodeBits = {
    std::bit_cast<std::uint32_t>(0.0f), std::bit_cast<std::uint32_t>(1.0f),
    std::bit_cast<std::uint32_t>(2.0f), std::bit_cast<std::uint32_t>(3.0f),
    std::bit_cast<std::uint32_t>(4.0f), std::bit_cast<std::uint32_t>(5.0f),
    std::bit_cast<std::uint32_t>(6.0f), std::bit_cast<std::uint32_t>(7.0f),
    std::bit_cast<std::uint32_t>(8.0f), std::bit_cast<std::uint32_t>(9.0f)};

// 1 when value is flow code k, else 0.
inline unsigned is_code(float value, int k) {
  return static_cast<unsigned>(std::bit_cast<std::uint32_t>(value) == kCodeBits[k]);
}

// Four rows of one column of flow_grid, r - 2 .. r + 1, as their bits.
using ColumnLanes = std::uint32_t __attribute__((vector_size(16)));

ColumnLanes rows_around(const float* column_at_r) {
  ColumnLanes lanes;
  std::memcpy(&lanes, column_at_r - 2, sizeof lanes);
  return lanes;
}

// Per column beside and at a raster, for its rows r - 1, r, r + 1 (lanes 1..3): the code with
// which that neighbour drains into the raster, and the bit of that neighbour in the mask below
// (bit i for position kNeighbourCodes[i]). The raster itself (5) and lane 0 weigh nothing.
const ColumnLanes kLeftCodes = {0, kCodeBits[9], kCodeBits[6], kCodeBits[3]};
const ColumnLanes kLeftBits = {0, 1u << 7, 1u << 4, 1u << 2};
const ColumnLanes kOwnCodes = {0, kCodeBits[8], 0, kCodeBits[2]};
const ColumnLanes kOwnBits = {0, 1u << 6, 0, 1u << 1};
const ColumnLanes kRightCodes = {0, kCodeBits[7], kCodeBits[4], kCodeBits[1]};
const ColumnLanes kRightBits = {0, 1u << 5, 1u << 3, 1u << 0};

// The neighbours of a raster inside the raster by at least one raster that drain into it, one bit
// per position in kNeighbourCodes' order. The three columns are compared four rows at a time and
// by their bits: a code is exactly k.0f, and no other value (a fraction, NaN) has those bits.
unsigned neighbours_draining_in(const float* left, const float* own, const float* right) {
  const ColumnLanes hits =
      (reinterpret_cast<ColumnLanes>(rows_around(left) == kLeftCodes) & kLeftBits) |
      (reinterpret_cast<ColumnLanes>(rows_around(own) == kOwnCodes) & kOwnBits) |
      (reinterpret_cast<ColumnLanes>(rows_around(right) == kRightCodes) & kRightBits);
  return hits[0] | hits[1] | hits[2] | hits[3];
}

// The change of a TraceEntry's 32 bits for a step to the neighbour at position
// kNeighbourCodes[i]: the column field first in memory, so in the low half on a little-endian
// machine.
constexpr std::array<std::uint32_t, 8> kEntryStep = [] {
  constexpr bool col_low = std::endian::native == std::endian::little;
  std::array<std::uint32_t, 8> steps{};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto dc = static_cast<std::uint32_t>(kDirColOffset[kNeighbourCodes[i]]);
    const auto dr = static_cast<std::uint32_t>(kDirRowOffset[kNeighbourCodes[i]]);
    steps[i] = col_low ? dc + (dr << 16) : (dc << 16) + dr;
  }
  return steps;
}();

// Entries ahead of the one being expanded whose flow vectors are fetched into the cache.
constexpr std::size_t kPrefetchAhead = 16;

TraceEntry entry_at(int col, int row) {
  return {static_cast<std::int16_t>(col), static_cast<std::int16_t>(row)};
}

void widen(ShadeBounds& b, int col, int row) {
  b.min_col = std::min(b.min_col, col);
  b.max_col = std::max(b.max_col, col);
  b.min_row = std::min(b.min_row, row);
  b.max_row = std::max(b.max_row, row);
}

// What the expansion of a generation reads: the flow grid, the extent traced, the start raster
// (never added again) and the channel's upstream end (checked on its own).
struct TraceGrid {
  const RasterState& state;
  const SubareaLimit* subarea;
  const float* flow;  // column 0 of flow_grid
  std::ptrdiff_t stride;
  int cols = 0;
  int rows = 0;
  std::int64_t rasters = 0;
  TraceEntry start;
  std::uint32_t start_bits = 0;
  // (0, 0), which no trace holds, without a subarea.
  std::uint32_t upstream_bits = 0;
};

// Queue room for `wanted` entries, never more than the raster holds, and one more expansion: the
// queue is written through a pointer with that room checked once per raster, not once per raster
// found.
std::size_t queue_room(const TraceGrid& g, std::size_t wanted) {
  return static_cast<std::size_t>(
             std::min<std::int64_t>(static_cast<std::int64_t>(wanted), g.rasters)) +
         kNeighbourCodes.size();
}

// The edge rasters, and the channel's upstream end in the amorphous mode: every neighbour is
// checked against the raster's extent before it is read. Adds what drains in at q[count] on and
// returns the new count.
std::size_t expand_checked(const TraceGrid& g, int c, int r, TraceEntry* q, std::size_t count,
                           ShadeBounds& bounds) {
  const SubareaLimit* subarea = g.subarea;
  const bool at_upstream_end = subarea && c == subarea->chusc && r == subarea->chusr;
  const float* here = g.flow + c * g.stride + r;
  for (int k : kNeighbourCodes) {
    const int nc = c + kDirColOffset[k];
    const int nr = r + kDirRowOffset[k];
    // Beyond the first or last row or column the water has left the raster.
    if (nc < 1 || nr < 1 || nc > g.cols || nr > g.rows) continue;
    if (!is_code(here[kDirColOffset[k] * g.stride + kDirRowOffset[k]], k)) continue;
    if (at_upstream_end) {
      widen(bounds, nc, nr);  // a neighbour the subarea test turns away still widens it
      const auto s =
          getvalrec(subarea->subwta_path, firstbyte(nr, nc, false, g.state.num_rows), false);
      if (!s || channel_of_code(static_cast<double>(*s)) != subarea->chindex) continue;
    }
    const TraceEntry found = entry_at(nc, nr);
    if (found != g.start) q[count++] = found;  // the start raster lies on a flow loop
  }
  return count;
}

// Expands entries first .. last - 1 of the queue, the generation last found, adding the rasters
// that drain into them from count on; the queue grows only when the upslope area understated the
// trace. Returns the new count.
std::size_t expand_generation(const TraceGrid& g, std::vector<TraceEntry>& queue, std::size_t first,
                              std::size_t last, std::size_t count, ShadeBounds& bounds) {
  TraceEntry* q = queue.data();
  const float* const flow = g.flow;
  const std::ptrdiff_t stride = g.stride;
  const auto inner_cols = static_cast<unsigned>(g.cols - 2);
  const auto inner_rows = static_cast<unsigned>(g.rows - 2);
  for (std::size_t i = first; i < last; ++i) {
    if (count + kNeighbourCodes.size() > queue.size()) {
      queue.resize(queue_room(g, std::max(2 * queue.size(), count)));
      q = queue.data();
    }
    if (i + kPrefetchAhead < last) {
      // The three columns around a raster lie far apart in the column-major grid: ask for them
      // well before they are read.
      const float* ahead = flow + q[i + kPrefetchAhead].col * stride + q[i + kPrefetchAhead].row;
      __builtin_prefetch(ahead - stride);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + stride);
    }
    const std::uint32_t e = std::bit_cast<std::uint32_t>(q[i]);
    const int c = q[i].col;
    const int r = q[i].row;
    if (static_cast<unsigned>(c - 2) >= inner_cols || static_cast<unsigned>(r - 2) >= inner_rows ||
        e == g.upstream_bits) {
      count = expand_checked(g, c, r, q, count, bounds);
      continue;
    }
    // Inside the raster by at least one raster: every neighbour exists.
    const float* here = flow + c * stride + r;
    const unsigned drains_in = neighbours_draining_in(here - stride, here, here + stride);
    for (unsigned rest = drains_in; rest != 0; rest &= rest - 1) {
      // Inside by one raster, a step changes the column and row fields without a carry.
      const std::uint32_t found = e + kEntryStep[std::countr_zero(rest)];
      q[count] = std::bit_cast<TraceEntry>(found);
      count += found != g.start_bits;
    }
  }
  return count;
}

TraceResult trace_area(const RasterState& state, int col, int row, const SubareaLimit* subarea,
                       const TraceProgress& progress) {
  TraceResult result;
  const int cols = std::min<int>(state.num_cols, state.flow_grid.max_col());
  const int rows = std::min<int>(state.num_rows, state.flow_grid.max_row());
  if (col < 1 || row < 1 || col > cols || row > rows) {
    result.status = TraceStatus::outside_raster;
    result.message = "Error --- Raster column " + std::to_string(col) + ", row " +
                     std::to_string(row) + " lies outside the raster of " +
                     std::to_string(std::max(rows, 0)) + " rows and " +
                     std::to_string(std::max(cols, 0)) + " columns!";
    return result;
  }
  const TraceEntry start = entry_at(col, row);
  const TraceGrid g{
      state,
      subarea,
      state.flow_grid.column(0),
      static_cast<std::ptrdiff_t>(state.flow_grid.max_row()) + 1,
      cols,
      rows,
      static_cast<std::int64_t>(cols) * rows,
      start,
      std::bit_cast<std::uint32_t>(start),
      subarea ? std::bit_cast<std::uint32_t>(entry_at(subarea->chusc, subarea->chusr)) : 0};
  std::vector<TraceEntry>& queue = result.queue;
  queue.resize(queue_room(g, queue_capacity(state, col, row, g.rasters)));
  ShadeBounds& bounds = result.bounds;
  bounds = {row, row, col, col};

  queue[0] = start;
  std::size_t count = 1;
  std::size_t first = 0;
  std::size_t reported = 0;  // the first report also holds the start raster
  while (true) {
    const std::size_t last = count;
    count = expand_generation(g, queue, first, last, count, bounds);
    if (progress) {
      // A handler run while the form yielded may have loaded another project.
      if (!progress(std::span<const TraceEntry>(queue.data() + reported, count - reported)) ||
          state.flow_grid.column(0) != g.flow || state.flow_grid.max_row() + 1 != g.stride ||
          state.flow_grid.max_col() < cols) {
        result.status = TraceStatus::stopped;
        break;
      }
    }
    reported = count;
    if (count == last) break;  // the generation found nothing
    first = last;
  }
  queue.resize(count);
  // The rectangle of everything found, in one pass rather than at every raster added.
  for (const TraceEntry& e : queue) widen(bounds, e.col, e.row);
  return result;
}

}  // namespace

TraceResult trace_contributing_area(const RasterState& state, int col, int row,
                                    const SubareaLimit* subarea, const TraceProgress& progress) {
  try {
    return trace_area(state, col, row, subarea, progress);
  } catch (const std::bad_alloc&) {
    TraceResult result;
    result.status = TraceStatus::no_memory;
    result.message = "Error --- Not enough memory to trace the area of column " +
                     std::to_string(col) + ", row " + std::to_string(row) + "!";
    return result;
  }
}

std::string save_shaded_area_prompt(std::int64_t count) {
  return "Enter Filename to save shaded area of " + std::to_string(count) +
         " rasters. Otherwise, press Cancel to continue";
}

double trace_area_hectares(double resolution_m, std::int64_t count) {
  // Thousandths of a hectare are tenths of a square metre: R^2 * cnt / 10 is exact for the usual
  // resolutions, so a half really is a half when it is rounded to the even neighbour.
  const double thousandths = resolution_m * resolution_m * static_cast<double>(count) / 10.0;
  return std::nearbyint(thousandths) / 1000.0;
}

std::string trace_area_caption(bool amorphous, double area_ha) {
  return std::string(amorphous ? "Local Area (h) = " : "Cont. Area (h) = ") + decimal_text(area_ha);
}

}  // namespace rillview

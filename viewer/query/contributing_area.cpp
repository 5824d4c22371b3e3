#include "query/contributing_area.h"

#include <algorithm>
#include <array>
#include <cmath>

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

class Tracer {
 public:
  Tracer(const RasterState& state, int cols, int rows, const SubareaLimit* subarea,
         TraceResult& result)
      : flow_(state.flow_grid.column(0)),
        stride_(static_cast<std::ptrdiff_t>(state.flow_grid.max_row()) + 1),
        subwta_rows_(state.num_rows),
        cols_(cols),
        rows_(rows),
        subarea_(subarea),
        result_(result) {
    for (std::size_t i = 0; i < kNeighbourCodes.size(); ++i) {
      const int k = kNeighbourCodes[i];
      step_[i] = kDirColOffset[k] * stride_ + kDirRowOffset[k];
    }
  }

  void start(int col, int row) {
    start_ = {static_cast<std::int16_t>(col), static_cast<std::int16_t>(row)};
    result_.bounds = {row, row, col, col};
    result_.queue.push_back(start_);
  }

  // Adds the neighbours of (c, r) that drain into it.
  void expand(TraceEntry cell) {
    const int c = cell.col;
    const int r = cell.row;
    const float* here = flow_ + c * stride_ + r;
    const bool at_upstream_end = subarea_ && c == subarea_->chusc && r == subarea_->chusr;
    if (c > 1 && r > 1 && c < cols_ && r < rows_ && !at_upstream_end) {
      // Inside the raster by at least one raster: every neighbour exists.
      for (std::size_t i = 0; i < kNeighbourCodes.size(); ++i) {
        const int k = kNeighbourCodes[i];
        if (here[step_[i]] == static_cast<float>(k)) add(c + kDirColOffset[k], r + kDirRowOffset[k]);
      }
      return;
    }
    for (std::size_t i = 0; i < kNeighbourCodes.size(); ++i) {
      const int k = kNeighbourCodes[i];
      const int nc = c + kDirColOffset[k];
      const int nr = r + kDirRowOffset[k];
      // Beyond the first or last row or column the water has left the raster.
      if (nc < 1 || nr < 1 || nc > cols_ || nr > rows_) continue;
      if (here[step_[i]] != static_cast<float>(k)) continue;
      if (at_upstream_end) {
        widen(nc, nr);  // a neighbour the subarea test rejects still widens the rectangle
        if (!in_subarea(nc, nr)) continue;
      }
      add(nc, nr);
    }
  }

 private:
  void widen(int nc, int nr) {
    ShadeBounds& b = result_.bounds;
    b.min_col = std::min(b.min_col, nc);
    b.max_col = std::max(b.max_col, nc);
    b.min_row = std::min(b.min_row, nr);
    b.max_row = std::max(b.max_row, nr);
  }

  void add(int nc, int nr) {
    const TraceEntry entry{static_cast<std::int16_t>(nc), static_cast<std::int16_t>(nr)};
    if (entry == start_) return;  // the start raster lies on a flow loop
    widen(nc, nr);
    result_.queue.push_back(entry);
  }

  bool in_subarea(int nc, int nr) const {
    const auto s = getvalrec(subarea_->subwta_path,
                             firstbyte(nr, nc, false, subwta_rows_), false);
    return s && channel_of_code(static_cast<double>(*s)) == subarea_->chindex;
  }

 private:
  const float* flow_;
  std::ptrdiff_t stride_;
  int subwta_rows_;  // num_rows: subwta.out is laid out for the row count in force
  int cols_;
  int rows_;
  const SubareaLimit* subarea_;
  TraceResult& result_;
  TraceEntry start_;
  std::array<std::ptrdiff_t, kNeighbourCodes.size()> step_{};
};

}  // namespace

TraceResult trace_contributing_area(const RasterState& state, int col, int row,
                                    const SubareaLimit* subarea, const TraceProgress& progress) {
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
  const std::int64_t rasters = static_cast<std::int64_t>(cols) * rows;
  result.queue.reserve(queue_capacity(state, col, row, rasters));

  Tracer tracer(state, cols, rows, subarea, result);
  tracer.start(col, row);
  tracer.expand(result.queue[0]);
  std::size_t reported = 0;
  std::size_t first = 1;
  while (true) {
    if (progress) {
      progress(std::span<const TraceEntry>(result.queue).subspan(reported));
    }
    reported = result.queue.size();
    const std::size_t last = result.queue.size();
    if (first == last) break;  // the generation found nothing
    // Index, not reference: expansion appends to the queue.
    for (std::size_t i = first; i < last; ++i) tracer.expand(result.queue[i]);
    first = last;
  }
  return result;
}

PixelBox shade_box(int col, int row, int magnify) {
  if (magnify <= 1) return {col, row, col, row};
  return {magnify * (col - 1) + 1, magnify * (row - 1) + 1, magnify * col - 1, magnify * row - 1};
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
  return std::string(amorphous ? "Local Area (h) = " : "Cont. Area (h) = ") +
         decimal_text(area_ha);
}

}  // namespace rillview

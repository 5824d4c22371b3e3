#pragma once
// The contributing-area trace: from a start raster up the flow-vector grid, breadth-first, one
// generation of upstream neighbours at a time. A raster drains to exactly one neighbour, so it is
// found only from that neighbour and every raster of the area is added and expanded once, with no
// visited marks. The one way a raster could be found twice is a start raster that lies on a flow
// loop (its own water comes back to it); the trace never adds the start raster again, which ends
// such a loop after one pass.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "raster/raster_state.h"

namespace rillview {

// One raster of a trace, 1-based. Rows and columns are at most 32767, so 16 bits hold each and a
// whole-raster trace keeps its queue at 4 bytes per raster.
struct TraceEntry {
  std::int16_t col = 0;
  std::int16_t row = 0;
  bool operator==(const TraceEntry&) const = default;
};
static_assert(sizeof(TraceEntry) == 4, "a trace entry is two 16-bit fields");

// The bounding rectangle of a trace, raster rows and columns (shade_min_row ... shade_max_col).
struct ShadeBounds {
  int min_row = 0;
  int max_row = 0;
  int min_col = 0;
  int max_col = 0;
  bool operator==(const ShadeBounds&) const = default;
};

// In the amorphous mode a trace from a channel's downstream end keeps to that channel's subarea:
// at the channel's upstream end only neighbours whose subwatershed code names the channel are
// followed, so the trace does not climb into the channels joining there.
struct SubareaLimit {
  long long chindex = 0;    // cur_chindex: the clicked subarea's channel index
  int chusr = 0;            // cur_chusr: raster row of the channel's upstream end
  int chusc = 0;            // cur_chusc: raster column of the upstream end
  std::string subwta_path;  // work_dir + "subwta.out"
};

// Called after each generation with the rasters that generation found, in the order found (the
// first call also holds the start raster): the form shades them, shows the progress and may yield
// to pending events. Returning false stops the trace.
using TraceProgress = std::function<bool(std::span<const TraceEntry> found)>;

enum class TraceStatus {
  completed,
  outside_raster,  // the start raster lies outside the raster held in flow_grid; nothing traced
  no_memory,       // the queue could not be had; nothing traced
  stopped,         // the progress callback stopped it, or flow_grid changed while it yielded
};

struct TraceResult {
  TraceStatus status = TraceStatus::completed;
  std::string message;            // the text to show when not completed
  std::vector<TraceEntry> queue;  // trace_queue: entry 1 (queue[0]) is the start raster
  ShadeBounds bounds;             // widened to every neighbour that drains in, even one rejected
                                  // by the subarea test
  std::int64_t count() const { return static_cast<std::int64_t>(queue.size()); }  // cnt
  bool ok() const { return status == TraceStatus::completed; }
};

// Traces the area draining through raster (col, row) of state.flow_grid, within the rasters that
// both the counts (num_cols, num_rows) and flow_grid cover. A neighbour outside them drains
// nowhere, as does a flow code that is not a whole number 1..9 or is 5. The upslope area of the
// start raster in work_dir + "uparea.out" only sizes the queue: a wrong or missing value costs a
// reallocation, never a wrong trace.
TraceResult trace_contributing_area(const RasterState& state, int col, int row,
                                    const SubareaLimit* subarea = nullptr,
                                    const TraceProgress& progress = {});

// The input box after a trace.
inline constexpr const char* kSaveShadedAreaTitle = "Save Shaded Area";
std::string save_shaded_area_prompt(std::int64_t count);

// Area of count rasters of resolution_m metres, hectares, rounded to the nearest thousandth (a
// half to the even neighbour).
double trace_area_hectares(double resolution_m, std::int64_t count);
// chkContrib's caption after a trace: "Local Area (h) = " in the amorphous mode, else
// "Cont. Area (h) = ", then the area.
std::string trace_area_caption(bool amorphous, double area_ha);

}  // namespace rillview

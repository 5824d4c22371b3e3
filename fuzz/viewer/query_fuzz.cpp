// The contributing-area trace, the subarea lookup, the subarea drawing data and the close-up flow
// path over fuzzed flow, upslope and subwatershed rasters of a fuzzed size, starting from a raster
// the input names. The trace must stay a set of distinct rasters that all drain to its start.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "fuzz_scratch.h"
#include "grid/closeup.h"
#include "grid/subarea.h"
#include "query/contributing_area.h"
#include "raster/flow_direction.h"

namespace {

std::string raster_file(int rows, int cols, int width, const std::uint8_t* values) {
  std::string bytes = "HEAD!";
  // values in row order; the file is column by column.
  for (int c = 0; c < cols; ++c) {
    for (int r = 0; r < rows; ++r) {
      const std::uint32_t v = values[r * cols + c];
      for (int b = 0; b < width; ++b) bytes.push_back(static_cast<char>(b == 0 ? v : 0));
    }
  }
  return bytes;
}

void put(const std::string& name, const std::string& bytes) {
  rillview::fuzz::write_file(name, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rillview;
  constexpr std::size_t kHead = 8;
  if (size < kHead) return 0;
  const int rows = data[0] % 12 + 1;
  const int cols = data[1] % 12 + 1;
  const std::size_t n = static_cast<std::size_t>(rows) * cols;
  if (size < kHead + 3 * n) return 0;
  const std::uint8_t* flow = data + kHead;
  const std::uint8_t* upslope = flow + n;
  const std::uint8_t* subwta = upslope + n;
  // Start raster from one outside the raster on each side to one beyond.
  const int col = data[2] % (cols + 3) - 1;
  const int row = data[3] % (rows + 3) - 1;

  RasterState state;
  state.work_dir = fuzz::scratch_dir();
  state.num_rows = static_cast<std::int16_t>(rows);
  state.num_cols = static_cast<std::int16_t>(cols);
  resize_flow_grid(state);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      const std::uint8_t b = flow[(r - 1) * cols + (c - 1)];
      // Mostly codes 0..11, sometimes a value no code has.
      state.flow_grid(c, r) = b & 0x80 ? static_cast<float>(b) / 16.0f : static_cast<float>(b % 12);
    }
  }
  put("flovec.out", raster_file(rows, cols, 1, flow));
  put("uparea.out", raster_file(rows, cols, 4, upslope));
  put("subwta.out", raster_file(rows, cols, 4, subwta));
  // One channel: the clicked raster's, with ends taken from the input.
  const int chindex = subwta[0] / 10;
  std::string netw;
  for (int i = 0; i < 27; ++i) netw += "h\n";
  for (int f = 1; f <= 24; ++f) {
    int v = f;
    if (f == 3) v = data[4] % (rows + 2);
    if (f == 4) v = data[5] % (cols + 2);
    if (f == 5) v = data[6] % (rows + 2);
    if (f == 6) v = data[7] % (cols + 2);
    if (f == 16) v = chindex;
    netw += std::to_string(v) + " ";
  }
  put("netw.tab", netw + "\n-1\n");
  put("flowgraf.rpt", "2 2\n1 1 1 " + std::to_string(data[6] % (rows + 2)) + " " +
                          std::to_string(data[7] % (cols + 2)) + "\n");

  const SubareaLookup lookup = lookup_subarea(state, col, row);
  SubareaLimit limit;
  if (lookup.ok) {
    limit = {lookup.chindex, lookup.chusr, lookup.chusc, state.work_dir + "subwta.out"};
  }
  const TraceResult trace = trace_contributing_area(state, col, row, lookup.ok ? &limit : nullptr);
  if (trace.ok()) {
    std::set<std::pair<int, int>> seen;
    for (const TraceEntry& e : trace.queue) {
      if (!seen.insert({e.col, e.row}).second) __builtin_trap();  // added twice
      if (e.col < 1 || e.row < 1 || e.col > cols || e.row > rows) __builtin_trap();
    }
    if (trace.queue.empty() || trace.count() > static_cast<std::int64_t>(n)) __builtin_trap();
    ShadeBounds b = trace.bounds;
    const int scale = amorph_scale(b.max_row - b.min_row + 3, b.max_col - b.min_col + 3);
    amorph_arrows(state, lookup.chindex, b.min_row - 1, b.max_row + 1, b.min_col - 1, b.max_col + 1,
                  scale, [](int, int, std::span<const Arrow>) {});
  } else if (col >= 1 && row >= 1 && col <= cols && row <= rows) {
    __builtin_trap();  // a start inside the raster always traces
  }
  GridOrigin origin;
  origin.row = data[4] % 3;
  origin.col = data[5] % 3;
  const CellPlot plot =
      cellplot(state.work_dir, rows, cols, origin, std::to_string(data[2] % 5), "30", {1, 1}, 1024);
  if (plot.flow_path.size() > n + 1) __builtin_trap();  // each raster once, one step beyond
  return 0;
}

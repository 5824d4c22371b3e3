// Traces the whole watershed of a synthetic 8,192 x 8,192 flow-vector raster (over 67 million
// rasters, all draining to one outlet) and reports rasters per second for the trace alone and
// with the shading of every traced raster, against one plain pass over the same flow grid, and
// the trace's working memory per traced raster. Usage: trace_bench [size] [scratch-directory]
//
// The flow field is a random tree: every raster above the last row drains to one of the three
// rasters below it, the last row drains along itself to the outlet in its middle. uparea.out
// holds only the outlet's upslope area (a sparse file), which sizes the queue as in the viewer.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "query/contributing_area.h"
#include "raster/raster_access.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void fill_flow_tree(rillview::RasterState& state, int n, int outlet_col) {
  std::mt19937 random(7);
  for (int c = 1; c <= n; ++c) {
    float* column = state.flow_grid.column(c);
    for (int r = 1; r < n; ++r) {
      // 7 drains down-left, 8 down, 9 down-right; never off the sides.
      int code = 7 + static_cast<int>(random() % 3);
      if (c == 1 && code == 7) code = 8;
      if (c == n && code == 9) code = 8;
      column[r] = static_cast<float>(code);
    }
    column[n] = c < outlet_col ? 6.0f : c > outlet_col ? 4.0f : 5.0f;  // along the last row
  }
}

void write_sparse_uparea(const std::string& path, int n, int outlet_col) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write("HEAD!", 5);
  out.seekp(rillview::firstbyte(n, outlet_col, false, n) - 1);
  const std::uint32_t area = static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(n);
  for (int b = 0; b < 4; ++b) out.put(static_cast<char>((area >> (8 * b)) & 0xff));
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 8192;
  if (n < 2 || n > 32767) {
    std::fprintf(stderr, "size must lie in 2..32767\n");
    return 1;
  }
  const std::filesystem::path dir =
      argc > 2 ? std::filesystem::path(argv[2])
               : std::filesystem::temp_directory_path() /
                     ("trace_bench_" + std::to_string(static_cast<long>(getpid())));
  std::filesystem::create_directories(dir);

  rillview::RasterState state;
  state.work_dir = dir.string() + "/";
  state.num_rows = static_cast<std::int16_t>(n);
  state.num_cols = static_cast<std::int16_t>(n);
  if (!rillview::resize_flow_grid(state)) {
    std::fprintf(stderr, "no memory for the flow grid\n");
    return 1;
  }
  const int outlet_col = n / 2;
  fill_flow_tree(state, n, outlet_col);
  write_sparse_uparea(state.work_dir + "uparea.out", n, outlet_col);
  const double rasters = static_cast<double>(n) * n;

  // The baseline: one pass over the flow grid, counting one code.
  auto start = Clock::now();
  std::int64_t downs = 0;
  for (int c = 1; c <= n; ++c) {
    const float* column = state.flow_grid.column(c);
    for (int r = 1; r <= n; ++r) downs += column[r] == 8.0f;
  }
  const double pass = seconds_since(start);

  start = Clock::now();
  rillview::TraceResult trace = rillview::trace_contributing_area(state, outlet_col, n);
  const double alone = seconds_since(start);
  const auto count = trace.count();
  const double bytes_per_raster =
      static_cast<double>(trace.queue.capacity() * sizeof(rillview::TraceEntry)) /
      static_cast<double>(count);
  trace = {};

  // With shading at magnification 1: one palette index per canvas pixel, set for every traced
  // raster after each generation, as the form does before it refreshes.
  std::vector<std::uint8_t, rillview::GridAllocator<std::uint8_t>> canvas(
      static_cast<std::size_t>(n) * n, 0);
  start = Clock::now();
  trace = rillview::trace_contributing_area(
      state, outlet_col, n, nullptr, [&](std::span<const rillview::TraceEntry> found) {
        for (const rillview::TraceEntry& e : found) {
          const rillview::PixelBox box = rillview::shade_box(e.col, e.row, 1);
          for (int y = box.y1; y <= box.y2; ++y) {
            for (int x = box.x1; x <= box.x2; ++x) {
              canvas[static_cast<std::size_t>(y - 1) * n + static_cast<std::size_t>(x - 1)] = 255;
            }
          }
        }
      });
  const double shaded = seconds_since(start);

  std::printf("flow grid %d x %d, %lld rasters traced (%lld expected), %lld down codes\n", n, n,
              static_cast<long long>(count), static_cast<long long>(rasters),
              static_cast<long long>(downs));
  std::printf("plain pass over the flow grid: %.3f s, %.1f M rasters/s\n", pass,
              rasters / pass / 1e6);
  std::printf("trace alone:                   %.3f s, %.1f M rasters/s, %.2f x the plain pass\n",
              alone, static_cast<double>(count) / alone / 1e6, alone / pass);
  std::printf("trace with shading:            %.3f s, %.1f M rasters/s, %.2f x the plain pass\n",
              shaded, static_cast<double>(count) / shaded / 1e6, shaded / pass);
  std::printf("trace working memory:          %.2f bytes per traced raster\n", bytes_per_raster);
  std::filesystem::remove_all(dir);
  return count == static_cast<std::int64_t>(rasters) ? 0 : 1;
}

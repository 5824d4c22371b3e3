// Reads an 8,192 x 8,192 raster of 4-byte values with readgrid and compares the time with a plain
// sequential read of the same file. Usage: readgrid_bench [scratch-directory] [size]
//
// The raster is written once into the scratch directory (default: the system temporary
// directory) and removed at the end; both reads then come from the page cache.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "raster/readgrid.h"
#include "timing.h"

namespace {

using Clock = std::chrono::steady_clock;

// Values c * 7 + r, column by column after the 5-byte header.
void write_raster(const std::string& path, int n) {
  std::ofstream out(path, std::ios::binary);
  out.write("HEAD!", 5);
  std::vector<unsigned char> column(static_cast<std::size_t>(n) * 4);
  for (int c = 1; c <= n; ++c) {
    for (int r = 1; r <= n; ++r) {
      const std::uint32_t v = static_cast<std::uint32_t>(c) * 7u + static_cast<std::uint32_t>(r);
      for (int b = 0; b < 4; ++b) column[(r - 1) * 4 + b] = (v >> (8 * b)) & 0xff;
    }
    out.write(reinterpret_cast<const char*>(column.data()),
              static_cast<std::streamsize>(column.size()));
  }
}

// The baseline: the whole file in 4 MB reads, each block summed so that the reads are not
// skipped.
double plain_read(const std::string& path, std::uint64_t& checksum) {
  const auto start = Clock::now();
  std::ifstream in;
  in.rdbuf()->pubsetbuf(nullptr, 0);
  in.open(path, std::ios::binary);
  std::vector<char> block(4 << 20);
  checksum = 0;
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < got; i += 4096) checksum += static_cast<unsigned char>(block[i]);
  }
  return bench::seconds_since(start);
}

// A plain read that keeps what it reads, as any reader of the whole raster must: the file in
// 4 MB reads into one buffer of its size.
double plain_read_into_memory(const std::string& path, std::vector<char>& memory) {
  const auto start = Clock::now();
  std::ifstream in;
  in.rdbuf()->pubsetbuf(nullptr, 0);
  in.open(path, std::ios::binary);
  std::size_t at = 0;
  constexpr std::size_t kBlock = 4 << 20;
  while (in && at < memory.size()) {
    in.read(memory.data() + at, static_cast<std::streamsize>(std::min(kBlock, memory.size() - at)));
    at += static_cast<std::size_t>(in.gcount());
  }
  return bench::seconds_since(start);
}

// The least any whole-raster reader can do: the file in 4 MB reads, each value stored as a float
// into a grid-sized array in file order. readgrid differs from it only by its row bands.
double sequential_read_and_store(const std::string& path, std::vector<float>& grid) {
  const auto start = Clock::now();
  std::ifstream in;
  in.rdbuf()->pubsetbuf(nullptr, 0);
  in.open(path, std::ios::binary);
  in.seekg(5);
  std::vector<unsigned char> block(4 << 20);
  std::size_t at = 0;
  while (in && at < grid.size()) {
    in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
    const std::size_t values = static_cast<std::size_t>(in.gcount()) / 4;
    for (std::size_t i = 0; i < values && at < grid.size(); ++i, ++at) {
      std::uint32_t v;
      std::memcpy(&v, block.data() + 4 * i, 4);
      grid[at] = static_cast<float>(v);
    }
  }
  return bench::seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
  const int n = argc > 2 ? std::stoi(argv[2]) : 8192;
  const std::string path = (dir / "readgrid_bench_uparea.out").string();

  std::printf("writing %d x %d 4-byte raster (%.0f MB) to %s\n", n, n,
              (5.0 + 4.0 * n * n) / (1 << 20), path.c_str());
  write_raster(path, n);

  rillview::RasterState state;
  state.num_rows = static_cast<std::int16_t>(n);
  state.num_cols = static_cast<std::int16_t>(n);
  state.padded_cols = rillview::padded_columns(n);
  if (!rillview::resize_value_grid(state)) {
    std::printf("cannot allocate the grid\n");
    return 1;
  }

  std::vector<char> memory(std::filesystem::file_size(path), 1);
  std::vector<float> stored(static_cast<std::size_t>(n) * n, 1.0f);
  constexpr int kRuns = 5;
  double best_plain = 1e30, best_kept = 1e30, best_stored = 1e30, best_grid = 1e30;
  int rows_reported = 0;
  for (int run = 0; run < kRuns; ++run) {
    std::uint64_t checksum = 0;
    best_plain = std::min(best_plain, plain_read(path, checksum));
    best_kept = std::min(best_kept, plain_read_into_memory(path, memory));
    best_stored = std::min(best_stored, sequential_read_and_store(path, stored));
    const auto start = Clock::now();
    rows_reported = 0;
    const rillview::ReadGridOutcome outcome = rillview::readgrid(state, path, [&](int) {
      ++rows_reported;
      return true;
    });
    best_grid = std::min(best_grid, bench::seconds_since(start));
    if (!outcome.ok()) {
      std::printf("readgrid failed: %s\n", outcome.message.c_str());
      return 1;
    }
  }
  const bool correct = state.value_grid(1, 1) == 8.0f && state.value_grid(n, n) == 8.0f * n &&
                       state.value_grid(3, 2) == 23.0f && rows_reported == n &&
                       state.raster_max == 8.0 * n && state.raster_min == 8.0;
  std::filesystem::remove(path);

  std::printf("plain sequential read: %.3f s (%.0f MB/s)\n", best_plain,
              (4.0 * n * n) / (1 << 20) / best_plain);
  std::printf("plain read into memory: %.3f s (%.0f MB/s)\n", best_kept,
              (4.0 * n * n) / (1 << 20) / best_kept);
  std::printf("sequential read + float store: %.3f s\n", best_stored);
  std::printf("readgrid:              %.3f s, %d row reports\n", best_grid, rows_reported);
  std::printf("ratio readgrid / plain read into memory: %.2f (target 2.00 or less)\n",
              best_grid / best_kept);
  std::printf("ratio readgrid / plain read, data dropped: %.2f\n", best_grid / best_plain);
  std::printf("ratio readgrid / sequential read + float store: %.2f\n", best_grid / best_stored);
  std::printf("values %s\n", correct ? "correct" : "WRONG");
  return correct ? 0 : 1;
}

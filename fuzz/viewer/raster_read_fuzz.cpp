// readgrid and getvalrec over arbitrary bytes, as binary and as text rasters of a small size
// taken from the first two bytes.

#include <cstddef>
#include <cstdint>

#include "fuzz_scratch.h"
#include "raster/raster_access.h"
#include "raster/readgrid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rillview;
  if (size < 2) return 0;
  RasterState state;
  state.work_dir = fuzz::scratch_dir();
  // Counts from -2 to 37, so that the refusals of bad counts are reached as well.
  state.num_rows = static_cast<std::int16_t>(data[0] % 40 - 2);
  state.num_cols = static_cast<std::int16_t>(data[1] % 40 - 2);
  state.padded_cols = padded_columns(state.num_cols);
  if (state.num_rows > 0 && state.num_cols > 0) {
    resize_value_grid(state);
    resize_flow_grid(state);
  }
  const ReadGridBlocks small_bands{
      .band_bytes = 16, .min_segment_bytes = 4, .whole_column_read_bytes = 64};
  for (const char* name : {"uparea.out", "bound.out", "relief.out", "flovec.dat", "agbound.out"}) {
    const std::string path = fuzz::write_file(name, data + 2, size - 2);
    int rows_seen = 0;
    const ReadGridOutcome outcome = readgrid(
        state, path, [&](int row) { return ++rows_seen == row; }, small_bands);
    if (outcome.ok() && (!state.raster_valid || rows_seen != state.num_rows)) __builtin_trap();
    if (!outcome.ok() && state.raster_valid) __builtin_trap();
    if (state.num_rows > 0) {
      getvalrec(path, firstbyte(state, state.num_rows, 1, false), false);
      getvalrec(path, static_cast<std::int64_t>(size), true);
    }
  }
  return 0;
}

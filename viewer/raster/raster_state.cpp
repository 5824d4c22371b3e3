#include "raster/raster_state.h"

namespace rillview {

namespace {
constexpr std::int32_t kColumnPadding = 4;  // rows of the picture are stored in 4-byte multiples
}

std::int32_t padded_columns(std::int32_t num_cols) {
  const std::int32_t rest = num_cols % kColumnPadding;
  return rest == 0 ? num_cols : num_cols + kColumnPadding - rest;
}

bool resize_value_grid(RasterState& state) {
  return state.value_grid.resize(state.padded_cols, state.num_rows);
}

bool resize_flow_grid(RasterState& state) {
  return state.flow_grid.resize(state.num_cols, state.num_rows);
}

}  // namespace rillview

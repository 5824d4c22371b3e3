#include "raster/float_grid.h"

#include <new>
#include <stdexcept>

namespace rillview {

bool FloatGrid::resize(int max_col, int max_row) {
  clear();
  if (max_col < 0 || max_row < 0) return false;
  const std::size_t count =
      static_cast<std::size_t>(max_col + 1) * static_cast<std::size_t>(max_row + 1);
  try {
    cells_.assign(count, 0.0f);
  } catch (const std::bad_alloc&) {
    clear();
    return false;
  } catch (const std::length_error&) {
    clear();
    return false;
  }
  max_col_ = max_col;
  max_row_ = max_row;
  return true;
}

void FloatGrid::clear() {
  std::vector<float>().swap(cells_);
  max_col_ = -1;
  max_row_ = -1;
}

}  // namespace rillview

/*
 * Provides the storage of FloatGrid and keeps its cells and bounds in step. The byte count alone
 * decides between huge-page memory and operator new, so a block must be freed with the size it was
 * requested with.
 */
#include "raster/float_grid.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace rillview {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The threshold is 8 MiB, or 2,097,152 float cells.
bool is_large(std::size_t bytes) {
  return bytes >= 4 * kHugePage;
}

}  // namespace

void* allocate_grid_bytes(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (is_large(bytes)) {
    // Rounded up to a multiple of the alignment, as aligned_alloc expects: 9 MiB becomes 10 MiB.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p) throw std::bad_alloc();
    // Advice only: where huge pages are not available the grid works the same.
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
  }
#endif
  return ::operator new(bytes);
}

void free_grid_bytes(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (is_large(bytes)) {
    std::free(p);
    return;
  }
#endif
  ::operator delete(p);
}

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
  // Swapping with a temporary releases the memory; the vector's own clear() would keep its
  // capacity.
  decltype(cells_)().swap(cells_);
  max_col_ = -1;
  max_row_ = -1;
}

}  // namespace rillview

#pragma once
// A single-precision grid indexed (column, row), both from 0 to their upper bound, as the viewer's
// raster grids are. Storage is column by column, the order of the terrain program's binary rasters.

#include <cstddef>
#include <new>
#include <vector>

namespace rillview {

// Storage of a large grid. A query walks a grid across its columns, which lie a whole column
// apart, so every step may land on another memory page; on Linux large grids are therefore asked
// to be backed by huge pages, which keeps the page lookups of such walks in the processor's
// cache. Elsewhere, and for small grids, this is the ordinary allocator.
template <class T>
struct GridAllocator {
  using value_type = T;
  GridAllocator() = default;
  template <class U>
  GridAllocator(const GridAllocator<U>&) {}
  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t n);
  template <class U>
  bool operator==(const GridAllocator<U>&) const {
    return true;
  }
};

// Raw storage for the allocator: huge-page aligned and advised when large.
void* allocate_grid_bytes(std::size_t bytes);
void free_grid_bytes(void* p, std::size_t bytes);

template <class T>
T* GridAllocator<T>::allocate(std::size_t n) {
  if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
  return static_cast<T*>(allocate_grid_bytes(n * sizeof(T)));
}
template <class T>
void GridAllocator<T>::deallocate(T* p, std::size_t n) {
  free_grid_bytes(p, n * sizeof(T));
}

class FloatGrid {
 public:
  FloatGrid() = default;

  // Re-dimensions to columns 0..max_col and rows 0..max_row, every cell 0 (the previous contents
  // are dropped). Returns false, leaving the grid empty, when a bound is negative or the memory
  // cannot be had.
  bool resize(int max_col, int max_row);
  void clear();

  int max_col() const { return max_col_; }  // upper column bound; -1 when empty
  int max_row() const { return max_row_; }  // upper row bound; -1 when empty
  bool empty() const { return cells_.empty(); }
  // True when cell (col, row) lies inside the grid.
  bool contains(int col, int row) const {
    return col >= 0 && row >= 0 && col <= max_col_ && row <= max_row_;
  }

  float& operator()(int col, int row) { return cells_[index(col, row)]; }
  float operator()(int col, int row) const { return cells_[index(col, row)]; }
  // Rows 0..max_row of one column, contiguous.
  float* column(int col) { return cells_.data() + index(col, 0); }
  const float* column(int col) const { return cells_.data() + index(col, 0); }

 private:
  std::size_t index(int col, int row) const {
    return static_cast<std::size_t>(col) * static_cast<std::size_t>(max_row_ + 1) +
           static_cast<std::size_t>(row);
  }
  int max_col_ = -1;
  int max_row_ = -1;
  std::vector<float, GridAllocator<float>> cells_;
};

}  // namespace rillview

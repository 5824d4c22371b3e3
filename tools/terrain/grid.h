#pragma once
// A raster held in row order. Rows and columns count from 0 in memory; the
// files of a working directory count them from 1.

#include <cstddef>
#include <vector>

namespace terrain {

template <class T>
struct Grid {
  int nrows = 0;
  int ncols = 0;
  std::vector<T> v;

  Grid() = default;
  Grid(int rows, int cols, T init = T{})
      : nrows(rows), ncols(cols), v(static_cast<size_t>(rows) * cols, init) {}

  size_t size() const { return v.size(); }
  size_t index(int row, int col) const { return static_cast<size_t>(row) * ncols + col; }
  T& operator[](size_t i) { return v[i]; }
  const T& operator[](size_t i) const { return v[i]; }
  T& at(int row, int col) { return v[index(row, col)]; }
  const T& at(int row, int col) const { return v[index(row, col)]; }
  bool contains(int row, int col) const {
    return row >= 0 && row < nrows && col >= 0 && col < ncols;
  }
};

}  // namespace terrain

#pragma once
// The small grids, rules and palette that the plot and legend tests draw with.

#include <cstddef>
#include <vector>

#include "display/palette.h"
#include "display/plot.h"
#include "raster/float_grid.h"

namespace rillview::testing {

// A grid of rows x cols from row-order values.
inline FloatGrid gridOf(int rows, int cols, const std::vector<float>& row_order) {
  FloatGrid g;
  g.resize(cols, rows);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c)
      g(c, r) = row_order[static_cast<std::size_t>((r - 1) * cols + c - 1)];
  return g;
}

// The rules of a plain raster read with values min..max.
inline PlotRules rulesFor(double min, double max) {
  return plotRulesFor("/p/values.out", "/p/", min, max, {}, 0);
}

// The viewer's palette, built once.
inline const Palette& palette() {
  static const Palette p = buildPalette();
  return p;
}

}  // namespace rillview::testing

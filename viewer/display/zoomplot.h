#pragma once
// The close-up of a window of raster cells (a Kalvor cell): for each cell its flow arrow, the
// arrows of the neighbours outside the window that drain into an edge cell, its upslope count
// and elevation, and three circles around cells outside the watershed. Values are read one by
// one from the binary rasters of the working directory.

#include <functional>

#include "display/canvas.h"
#include "raster/raster_state.h"

namespace rillview {

// Where the close-up lies on its picture, by screen class: side S, left edge L, top edge T.
struct ZoomLayout {
  double side;
  double left;
  double top;
};
ZoomLayout zoomLayoutFor(int screen_class);

// Rows r1..r2 and columns c1..c2 of the raster.
struct ZoomWindow {
  int r1, r2, c1, c2;
};

inline const QColor kZoomArrow(0, 255, 255);    // cyan
inline const QColor kZoomCircle(0, 255, 0);     // green
inline const QColor kZoomBackground(0, 0, 64);  // dark blue
inline const QColor kZoomText(255, 255, 255);

// zoomplot: draws the window on canvas, cells_per_side cells to the side S (the number in
// txtTorvapix). row_done runs after each row (the form refreshes the picture). False, with the
// rows drawn so far kept, when a raster cannot be read or cells_per_side is not a positive number.
bool zoomplot(Canvas& canvas, const RasterState& state, const ZoomLayout& layout,
              double cells_per_side, const ZoomWindow& window,
              const std::function<void()>& row_done = {});

}  // namespace rillview

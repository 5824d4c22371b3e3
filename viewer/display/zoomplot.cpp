#include "display/zoomplot.h"

#include <cmath>
#include <optional>

#include "display/arrow_shape.h"
#include "display/figure.h"
#include "raster/flow_direction.h"
#include "raster/inflows.h"
#include "raster/raster_access.h"

namespace rillview {

namespace {

constexpr double kReliefScale = 100000;  // relief.out holds elevations in 1/100000 units
constexpr double kArrowInset = 2;        // pixels between a cell's edge and its arrow tip
constexpr double kLabelOffset = 0.15;    // of a cell side: upslope count up-left of the centre
constexpr double kElevationDrop = 0.1;   // of a cell side: elevation below the centre
constexpr double kRowLabelDrop = 5, kLastRowLabelRise = 15, kColLabelRise = 15,
                 kLastColLabelInset = 25;
constexpr double kCircleRadii[] = {3, 5, 7};
// Below these cell sides (pixels) a close-up of many rasters would be a blur of digits, arrows and
// rings: the numbers are left out, the arrows become plain flow lines drawn only where at least a
// cell side's worth of rasters drains, and a raster outside the watershed is filled green.
constexpr double kMinLabelledCell = 24;
constexpr double kMinArrowCell = 8;
constexpr double kMinRingedCell = 16;

void printAt(Canvas& canvas, double x, double y, long long value) {
  canvas.currentX = x;
  canvas.currentY = y;
  canvas.print(QString::number(value));
}

// The flow line in cyan, with the arrow head for code with its tip at (tip_x, tip_y) when
// with_head.
void drawArrow(Canvas& canvas, Line line, bool with_head, int code, double tip_x, double tip_y) {
  const Arrow arrow{line,
                    {with_head ? flow_code_or_none(code) : 0, tip_x, tip_y, kArrowSegments},
                    {kZoomArrow.red(), kZoomArrow.green(), kZoomArrow.blue()}};
  drawFigure(canvas, {.arrows = {&arrow, 1}});
}

class CellReader {
 public:
  explicit CellReader(const RasterState& state) : state_(state) {}
  std::optional<std::int32_t> read(const char* name, int row, int col, bool one_byte) const {
    return getvalrec(state_.work_dir + name, firstbyte(state_, row, col, one_byte), one_byte);
  }

 private:
  const RasterState& state_;
};

}  // namespace

ZoomLayout zoomLayoutFor(int screen_class) {
  if (screen_class == 1024) return {580, 200, 20};
  if (screen_class == 800) return {400, 225, 25};
  return {300, 175, 25};
}

bool zoomplot(Canvas& canvas, const RasterState& state, const ZoomLayout& layout,
              double cells_per_side, const ZoomWindow& w, const std::function<void()>& row_done) {
  if (!(cells_per_side > 0) || !std::isfinite(cells_per_side)) return false;
  const double S = layout.side, L = layout.left, T = layout.top;
  const double s = S / cells_per_side;
  printAt(canvas, L + S, T + kRowLabelDrop, w.r1);
  printAt(canvas, L + S, T + S - kLastRowLabelRise, w.r2);
  printAt(canvas, L, T - kColLabelRise, w.c1);
  printAt(canvas, L + S - kLastColLabelInset, T - kColLabelRise, w.c2);

  const CellReader cells(state);
  auto centreX = [&](int j) { return (j - w.c1) * s + L + s / 2; };
  auto centreY = [&](int i) { return (i - w.r1) * s + T + s / 2; };
  for (int i = w.r1; i <= w.r2; ++i) {
    for (int j = w.c1; j <= w.c2; ++j) {
      const auto flow = cells.read("flovec.out", i, j, true);
      const auto upslope = cells.read("uparea.out", i, j, false);
      if (!flow || !upslope) return false;
      const int f = flow_code_or_none(*flow);
      const double dx = -kDirColOffset[f], dy = -kDirRowOffset[f];
      const double X = centreX(j), Y = centreY(i);

      const bool arrows = s >= kMinArrowCell;
      const bool carries = arrows || *upslope >= cells_per_side;
      const bool on_edge = i == w.r1 || i == w.r2 || j == w.c1 || j == w.c2;
      if (*upslope > 0 && on_edge && carries) {
        const auto inflows = getinflows(state, j, i);
        if (!inflows) return false;
        for (const Inflow& n : *inflows) {
          if (n.row >= w.r1 && n.row <= w.r2 && n.col >= w.c1 && n.col <= w.c2) continue;
          const double Xn = centreX(n.col), Yn = centreY(n.row);
          drawArrow(canvas, {X, Y, Xn, Yn}, arrows, n.code, X + (Xn - X) / 2, Y + (Yn - Y) / 2);
        }
      }

      // The head sits short of the cell's border, where the line leaves it.
      if (carries)
        drawArrow(canvas, {X, Y, X + s * dx, Y + s * dy}, arrows, f,
                  X + (s / 2) * dx - kArrowInset * dx, Y + (s / 2) * dy - kArrowInset * dy);

      if (s >= kMinLabelledCell) {
        const auto elevation = cells.read("relief.out", i, j, false);
        if (!elevation) return false;
        printAt(canvas, X - kLabelOffset * s, Y - kLabelOffset * s, *upslope);
        printAt(canvas, X - kLabelOffset * s, Y + kElevationDrop * s,
                static_cast<long long>(std::floor(*elevation / kReliefScale)));
      }

      const auto boundary = cells.read("bound.out", i, j, true);
      if (!boundary) return false;
      if (*boundary == 0) {
        if (s >= kMinRingedCell) {
          for (double radius : kCircleRadii) canvas.circle(X, Y, radius, kZoomCircle);
        } else {
          canvas.box(X - s / 2, Y - s / 2, X + s / 2 - 1, Y + s / 2 - 1, kZoomCircle);
        }
      }
    }
    if (row_done) row_done();
  }
  return true;
}

}  // namespace rillview

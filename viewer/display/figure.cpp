/*
 * Draws one step of a grid picture on a Canvas: text, then lines, then arrows, so later parts
 * cover earlier ones.
 */
#include "display/figure.h"

#include "display/arrow_shape.h"

namespace rillview {

QColor qcolor(Rgb c) {
  return QColor(c.red, c.green, c.blue);
}

void drawFigure(Canvas& canvas, const Figure& figure) {
  if (!figure.text.empty()) {
    canvas.currentX = figure.text_left;
    canvas.currentY = figure.text_top;
    for (const std::string& line : figure.text) {
      canvas.print(QString::fromStdString(line));
      // print returns to the canvas's left edge, so the margin is set again for the next line.
      canvas.currentX = figure.text_left;
    }
  }
  const QColor line_colour = qcolor(figure.line_colour);
  for (const Line& l : figure.lines) canvas.line(l.x1, l.y1, l.x2, l.y2, line_colour);
  for (const Arrow& a : figure.arrows) {
    const QColor c = qcolor(a.colour);
    canvas.line(a.line.x1, a.line.y1, a.line.x2, a.line.y2, c);
    drawArrowHead(canvas, a.head.code, a.head.x, a.head.y, a.head.segments, c);
  }
}

}  // namespace rillview

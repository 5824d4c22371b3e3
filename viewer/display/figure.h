#pragma once
// The grid pictures' text, lines and flow arrows, drawn from what the grid layer computes.

#include <QColor>
#include <span>
#include <string>

#include "display/canvas.h"
#include "grid/drawing.h"

namespace rillview {

QColor qcolor(Rgb c);

// One step of a picture. Each part may be empty.
struct Figure {
  // Printed first, one printed line each down from (text_left, text_top) in the fore colour.
  std::span<const std::string> text{};
  double text_left = 0;
  double text_top = 0;
  // Then these lines in line_colour.
  std::span<const Line> lines{};
  Rgb line_colour{};
  // Then each arrow: its line, then its head, in its colour.
  std::span<const Arrow> arrows{};
};

void drawFigure(Canvas& canvas, const Figure& figure);

}  // namespace rillview

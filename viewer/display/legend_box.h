#pragma once
// What the viewer's legends share: a white box framed in black with lines of black text and a
// framed colour bar with ticks, drawn on a canvas. The results legend and the raster legend
// differ only in what they say and in their sizes.

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QRgb>
#include <QString>
#include <functional>
#include <vector>

#include "display/canvas.h"

namespace rillview {

// A legend's sizes, pixels.
struct LegendLayout {
  int pad = 0;          // inside the frame
  int font_pixels = 0;  // text height
  int bar_width = 0;
  int bar_height = 0;
  int tick_length = 0;
  int gap = 0;  // between the parts
};

struct LegendTick {
  double position;  // 0..1 along the ramp
  double value;
};
// A tick value as the legend prints it: 4 significant digits at most, plain digits from 0.0001 to
// below a million (no trailing zeros), an exponent beyond.
QString tickText(double value);

QFont legendFont(int pixels);

// Draws one legend into `box`, top to bottom, in the canvas's coordinates. It frames the box at
// once and puts the canvas's font and fore colour back when it goes.
class LegendPainter {
 public:
  LegendPainter(Canvas& canvas, QRect box, const LegendLayout& layout);
  ~LegendPainter();
  LegendPainter(const LegendPainter&) = delete;
  LegendPainter& operator=(const LegendPainter&) = delete;

  const QFontMetrics& metrics() const { return fm_; }
  int left() const { return left_; }
  int y() const { return y_; }
  void skip(int pixels) { y_ += pixels; }

  // Text at (x, y), the canvas's print position.
  void textAt(int x, int y, const QString& line);
  // A line of text at the left edge, then the next line.
  void line(const QString& text);
  // The title, the unit line when there is one, and the gap below them.
  void heading(const QString& title, const QString& unit);
  // The colour bar, colour(t) from t = 0 at its foot to 1 at its head (left white when `colour` is
  // empty), framed, with its ticks; then the gap below it.
  void ramp(const std::function<QRgb(double)>& colour, const std::vector<LegendTick>& ticks);

 private:
  Canvas& canvas_;
  LegendLayout layout_;
  QFont saved_font_;
  QColor saved_fore_;
  QFont font_;
  QFontMetrics fm_;
  int left_;
  int y_;
};

}  // namespace rillview

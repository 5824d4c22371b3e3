/*
 * Paints the shared parts of a legend on a canvas and words the numbers beside its ticks. A
 * painter holds the canvas's font and fore colour from construction to destruction and keeps a
 * cursor, y_, that line, heading and ramp move down past what they drew. Parts therefore have to
 * be drawn in the order they appear, and the canvas must outlive the painter.
 */
#include "display/legend_box.h"

#include <algorithm>
#include <cmath>

namespace rillview {

QString tickText(double value) {
  if (value == 0) return "0";  // also -0
  const double magnitude = std::abs(value);
  // Plain digits where they stay short, as a reader of a map expects; exponents beyond.
  if (magnitude < 1e-4 || magnitude >= 1e6) return QString::number(value, 'g', 4);
  // The exponent places the fourth significant digit: 0.01234567 has exponent -2 and unit 0.00001,
  // so it rounds to 0.01235 and is written with 3 + 2 = 5 decimals.
  const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  const double unit = std::pow(10.0, exponent - 3);
  const double rounded = std::round(value / unit) * unit;
  QString text = QString::number(rounded, 'f', std::max(0, 3 - exponent));
  // Without a point the zeros are part of the number: 1200 must not be cut to 12.
  if (text.contains('.')) {
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
  }
  return text;
}

QFont legendFont(int pixels) {
  QFont f;
  f.setPixelSize(pixels);
  return f;
}

LegendPainter::LegendPainter(Canvas& canvas, QRect box, const LegendLayout& layout)
    : canvas_(canvas),
      layout_(layout),
      saved_font_(canvas.font()),
      saved_fore_(canvas.foreColor()),
      font_(legendFont(layout.font_pixels)),
      fm_(font_),
      left_(box.left() + layout.pad),
      y_(box.top() + layout.pad) {
  // The old font and colour were saved in the initialiser list, before these calls replace them.
  canvas_.setFont(font_);
  canvas_.setForeColor(Qt::black);
  canvas_.box(box.left(), box.top(), box.right(), box.bottom(), Qt::black);
  canvas_.box(box.left() + 1, box.top() + 1, box.right() - 1, box.bottom() - 1, Qt::white);
}

LegendPainter::~LegendPainter() {
  canvas_.setFont(saved_font_);
  canvas_.setForeColor(saved_fore_);
}

void LegendPainter::textAt(int x, int y, const QString& line) {
  canvas_.currentX = x;
  canvas_.currentY = y;
  canvas_.print(line);
}

void LegendPainter::line(const QString& text) {
  textAt(left_, y_, text);
  y_ += fm_.height();
}

void LegendPainter::heading(const QString& title, const QString& unit) {
  line(title);
  if (!unit.isEmpty()) line(unit);
  y_ += layout_.gap;
}

void LegendPainter::ramp(const std::function<QRgb(double)>& colour,
                         const std::vector<LegendTick>& ticks) {
  const int w = layout_.bar_width, h = layout_.bar_height;
  // Half a text line is left above the bar, because the label of a tick at its head is centred on
  // that row.
  const int top = y_ + fm_.height() / 2, bottom = top + h - 1;
  if (colour) {
    for (int py = top; py <= bottom; ++py) {
      const double t = static_cast<double>(bottom - py) / (h - 1);
      canvas_.box(left_, py, left_ + w - 1, py, QColor(colour(t)));
    }
  }
  // The frame of the bar keeps its pale end apart from the white box.
  canvas_.line(left_ - 1, top - 1, left_ + w, top - 1, Qt::black);
  canvas_.line(left_ - 1, bottom + 1, left_ + w, bottom + 1, Qt::black);
  canvas_.line(left_ - 1, top - 1, left_ - 1, bottom + 1, Qt::black);
  canvas_.line(left_ + w, top - 1, left_ + w, bottom + 1, Qt::black);
  for (const LegendTick& t : ticks) {
    // With a height of 180, position 0.5 gives 89.5, rounded to 90 rows above the foot.
    const int py = bottom - static_cast<int>(std::lround(t.position * (h - 1)));
    canvas_.line(left_ + w, py, left_ + w + layout_.tick_length, py, Qt::black);
    textAt(left_ + w + layout_.tick_length + 2, py - fm_.height() / 2, tickText(t.value));
  }
  y_ = bottom + 1 + fm_.height() / 2 + layout_.gap;
}

}  // namespace rillview

/*
 * Keeps a picture as a stored image with an optional transparent layer over it, and sends each
 * drawing call to one of the two. Coordinates go through toPixel first, except in the cell
 * painters, which take pixels and write the image rows directly. The layer is either null or as
 * large as the stored image, a rule that resize and loadPicture keep. Operations that change
 * pixels report the area through touched.
 */
#include "display/canvas.h"

#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "raster/replace_file.h"

namespace rillview {

namespace {

// Floors rather than truncates, so -0.5 becomes -1 and stays off the canvas instead of landing on
// pixel 0. The limits come first because casting a double outside the int range is undefined.
int floorToInt(double v) {
  if (!(v > -2e9)) return -2000000000;  // also NaN
  if (v > 2e9) return 2000000000;
  return static_cast<int>(std::floor(v));
}

}  // namespace

bool canvasFits(double width, double height) {
  // Written as a negated test so that NaN is refused too.
  if (!(width >= 1 && height >= 1)) return false;
  if (width > kMaxCanvasSide || height > kMaxCanvasSide) return false;
  // At the full width of 32767 a height of 8192 still fits and 8193 does not.
  return width * height <= static_cast<double>(kMaxCanvasPixels);
}

Canvas::Canvas(QSize size, QColor back) : back_color_(back) {
  stored_ = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  stored_.fill(back_color_);
}

bool Canvas::resize(QSize size) {
  size = size.expandedTo(QSize(1, 1));
  if (size == stored_.size()) return true;
  if (!canvasFits(size.width(), size.height())) return false;
  // QImage shares its pixels, so these copies cost nothing and keep the old drawing alive until it
  // is painted back or restored.
  QImage old_stored = stored_;
  QImage old_transient = transient_;
  stored_ = QImage(size, QImage::Format_RGB32);
  if (stored_.isNull()) {
    stored_ = old_stored;
    return false;
  }
  resetStored();
  {
    QPainter p(&stored_);
    p.drawImage(0, 0, old_stored);
  }
  // Dropping the layer makes transientLayer build one of the new size; a canvas without transient
  // drawing stays without one.
  transient_ = QImage();
  if (!old_transient.isNull()) {
    QPainter p(&transientLayer());
    p.drawImage(0, 0, old_transient);
  }
  touched(stored_.rect());
  return true;
}

void Canvas::setBackColor(const QColor& c) {
  back_color_ = c;
  resetStored();
  touched(stored_.rect());
}

// The extents must not be zero, since toPixel divides by them. With left 10 and width 20 on a
// canvas 200 pixels wide, x = 15 falls on pixel 50; after a resize the same scale spans the new
// size.
void Canvas::setScale(double left, double top, double width, double height) {
  user_scale_ = true;
  scale_left_ = left;
  scale_top_ = top;
  scale_width_ = width;
  scale_height_ = height;
}

QPointF Canvas::toPixel(double x, double y) const {
  if (!user_scale_) return {x, y};
  return {(x - scale_left_) * width() / scale_width_, (y - scale_top_) * height() / scale_height_};
}

QPointF Canvas::toUser(QPointF p) const {
  if (!user_scale_) return p;
  return {scale_left_ + p.x() * scale_width_ / width(),
          scale_top_ + p.y() * scale_height_ / height()};
}

QImage& Canvas::target() {
  return persistent_ ? stored_ : transientLayer();
}

QImage& Canvas::transientLayer() {
  // A null image has size 0 x 0, so this one test covers both first use and a change of size.
  if (transient_.size() != stored_.size()) {
    transient_ = QImage(stored_.size(), QImage::Format_ARGB32_Premultiplied);
    transient_.fill(Qt::transparent);
  }
  return transient_;
}

void Canvas::pset(double x, double y, const QColor& c) {
  const QPointF p = toPixel(x, y);
  const int px = floorToInt(p.x()), py = floorToInt(p.y());
  QImage& img = target();
  if (img.valid(px, py)) img.setPixelColor(px, py, c);
  touched(QRect(px, py, 1, 1));
}

void Canvas::line(double x1, double y1, double x2, double y2, const QColor& c) {
  QPainter painter(&target());
  painter.setPen(QPen(c, 0));
  const QPointF a = toPixel(x1, y1), b = toPixel(x2, y2);
  painter.drawLine(a, b);
  // The raster engine leaves out the last pixel of a line; a line covers both of its ends.
  painter.drawPoint(b);
  // The margin of one pixel gives a level or upright line, whose own rectangle has no area,
  // something to repaint.
  touched(QRectF(a, b).normalized().toAlignedRect().adjusted(-1, -1, 1, 1));
}

void Canvas::box(double x1, double y1, double x2, double y2, const QColor& c) {
  const QPointF a = toPixel(x1, y1), b = toPixel(x2, y2);
  const int left = floorToInt(std::min(a.x(), b.x()));
  const int top = floorToInt(std::min(a.y(), b.y()));
  const int right = floorToInt(std::max(a.x(), b.x()));
  const int bottom = floorToInt(std::max(a.y(), b.y()));
  // Both corners are included, so 2 to 5 fills four pixels. Clipping to the image first keeps
  // far-off corners out of the painter.
  const QRect r = QRect(QPoint(left, top), QPoint(right, bottom)) & target().rect();
  if (r.isEmpty()) return;
  QPainter painter(&target());
  painter.fillRect(r, c);
  touched(r);
}

void Canvas::circle(double x, double y, double radius, const QColor& c) {
  const QPointF centre = toPixel(x, y);
  // The radius follows the horizontal scale alone, so a circle stays round when the two scales
  // differ.
  const double r = user_scale_ ? radius * width() / scale_width_ : radius;
  QPainter painter(&target());
  painter.setPen(QPen(c, 0));
  painter.drawEllipse(centre, r, r);
  touched(
      QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void Canvas::print(const QString& text) {
  const QPointF p = toPixel(currentX, currentY);
  const QFontMetrics fm(font_);
  {
    QPainter painter(&target());
    painter.setPen(fore_color_);
    painter.setFont(font_);
    // drawText takes the baseline, so the ascent is added to make currentY the top of the text.
    painter.drawText(QPointF(p.x(), p.y() + fm.ascent()), text);
  }
  touched(QRectF(p.x(), p.y(), fm.horizontalAdvance(text) + 1, fm.height()).toAlignedRect());
  currentX = user_scale_ ? scale_left_ : 0;
  // The line height is in pixels and has to be turned back into user units.
  currentY = toUser(QPointF(0, p.y() + fm.height())).y();
}

void Canvas::paintCells(int x_first, int y_top, int cell, const QRgb* colours, int n) {
  QImage& img = target();
  const int w = img.width();
  const int y0 = std::max(y_top, 0);
  const int y1 = std::min(y_top + cell, img.height());
  if (cell < 1 || y0 >= y1 || n <= 0) return;
  for (int y = y0; y < y1; ++y) {
    // Both image formats hold 32 bits a pixel, which allows the cast. The transient layer is
    // premultiplied, so a partly transparent colour must come premultiplied for it.
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    if (cell == 1) {
      // With x_first = -3 the first three cells lie left of the image and colours[3] goes to pixel
      // 0.
      const int i0 = std::max(0, -x_first);
      const int i1 = std::min(n, w - x_first);
      for (int i = i0; i < i1; ++i) {
        if (colours[i] != 0) row[x_first + i] = colours[i];
      }
      continue;
    }
    for (int i = 0; i < n; ++i) {
      if (colours[i] == 0) continue;
      const int xa = std::max(x_first + i * cell, 0);
      const int xb = std::min(x_first + (i + 1) * cell, w);
      if (xa >= w) break;
      // A cell wholly left of the image has xb below xa; the max turns that into an empty range.
      // With cell = 4 and x_first = -6, cell 0 gives xa = 0 and xb = -2, while cell 1 fills pixels
      // 0 and 1.
      std::fill(row + xa, row + std::max(xa, xb), colours[i]);
    }
  }
  touched(QRect(x_first, y_top, n * cell, cell));
}

void Canvas::blendCells(int x_first, int y_top, int cell, const QRgb* colours, int n,
                        double opacity) {
  if (!(opacity < 1)) {
    paintCells(x_first, y_top, cell, colours, n);
    return;
  }
  QImage& img = target();
  const int w = img.width();
  const int y0 = std::max(y_top, 0);
  const int y1 = std::min(y_top + cell, img.height());
  if (cell < 1 || y0 >= y1 || n <= 0 || !(opacity > 0)) return;
  // Weights in 1/256: the blend stays in integers per channel.
  const int a = static_cast<int>(std::lround(opacity * 256));
  // The two weights add up to 256, so a channel cannot exceed 255. At opacity 0.5, 200 over 100
  // gives (200 * 128 + 100 * 128) >> 8 = 150.
  auto mix = [a](int over, int under) { return (over * a + under * (256 - a)) >> 8; };
  for (int y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int i = 0; i < n; ++i) {
      const QRgb c = colours[i];
      if (c == 0) continue;
      const int xa = std::max(x_first + i * cell, 0);
      const int xb = std::min(x_first + (i + 1) * cell, w);
      if (xa >= w) break;
      for (int x = xa; x < xb; ++x) {
        const QRgb u = row[x];
        row[x] = qRgba(mix(qRed(c), qRed(u)), mix(qGreen(c), qGreen(u)), mix(qBlue(c), qBlue(u)),
                       qAlpha(u));
      }
    }
  }
  touched(QRect(x_first, y_top, n * cell, cell));
}

void Canvas::clear() {
  clearTransient();
  if (persistent_) resetStored();
  currentX = user_scale_ ? scale_left_ : 0;
  currentY = user_scale_ ? scale_top_ : 0;
  // clearTransient has reported already, but before the stored image was reset, so the area is
  // reported again.
  touched(stored_.rect());
}

void Canvas::clearTransient() {
  transient_ = QImage();
  touched(stored_.rect());
}

bool Canvas::loadPicture(const QString& path, bool resize_to_picture) {
  QImageReader reader(path);
  QImage img = reader.read();
  if (img.isNull()) return false;
  // Both refusals come before any member changes, which is what leaves the canvas as it was on
  // failure.
  if (resize_to_picture && !canvasFits(img.width(), img.height())) return false;
  picture_ = img.convertToFormat(QImage::Format_RGB32);
  if (resize_to_picture && picture_.size() != stored_.size()) {
    // The new image holds undefined pixels until resetStored fills it below.
    stored_ = QImage(picture_.size(), QImage::Format_RGB32);
    transient_ = QImage();
  }
  resetStored();
  touched(stored_.rect());
  return true;
}

void Canvas::clearPicture() {
  picture_ = QImage();
  resetStored();
  touched(stored_.rect());
}

bool Canvas::saveBmp(const QString& path) const {
  // Written straight from the image into the temporary, so that a large picture needs no second
  // copy in memory; a failed write is dropped with the temporary.
  return replace_file_by_name(path.toStdString(), [this](const std::string& temporary) {
    // The format is named so that it does not depend on the temporary's extension.
    return stored_.save(QString::fromStdString(temporary), "BMP");
  });
}

QImage Canvas::shownImage() const {
  if (transient_.isNull()) return stored_;
  QImage out = stored_.copy();
  QPainter painter(&out);
  painter.drawImage(0, 0, transient_);
  return out;
}

QColor Canvas::pixelAt(int px, int py) const {
  if (!stored_.valid(px, py)) return {};
  if (!transient_.isNull()) {
    const QRgb t = transient_.pixel(px, py);
    // Only an opaque transient pixel counts; under a partly transparent one, such as a smoothed
    // text edge, the stored colour is returned, unlike in shownImage.
    if (qAlpha(t) == 255) return QColor(t);
  }
  return stored_.pixelColor(px, py);
}

// Discards persistent drawing. The colour goes first because the picture may be smaller than the
// canvas; callers report the change themselves.
void Canvas::resetStored() {
  stored_.fill(back_color_);
  if (!picture_.isNull()) {
    QPainter painter(&stored_);
    painter.drawImage(0, 0, picture_);
  }
}

}  // namespace rillview

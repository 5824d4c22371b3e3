#pragma once
// The drawing surface of the viewer's pictures, without a widget: a stored image (what is saved,
// printed and copied) over an optional background picture, and a transient layer above it. With
// persistent drawing on, drawing goes into the stored image; with it off, into the transient
// layer, which clear() removes. Coordinates are pixels from the top-left corner (0, 0) unless a
// user scale is set.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>

#include "raster/magnification.h"

namespace rillview {

// The largest picture the viewer makes: each side within what QPainter addresses, and at most
// 2^28 pixels (1 GiB per layer), well inside what a QImage can hold.
inline constexpr std::int64_t kMaxCanvasSide = 32767;
inline constexpr std::int64_t kMaxCanvasPixels = std::int64_t{1} << 28;
// True when a picture of width x height pixels can be held.
bool canvasFits(double width, double height);

class Canvas {
 public:
  explicit Canvas(QSize size = QSize(1, 1), QColor back = Qt::white);

  QSize size() const { return stored_.size(); }
  int width() const { return stored_.width(); }
  int height() const { return stored_.height(); }
  // New size (at least 1 x 1); what was drawn stays where it still fits and new area shows the
  // background. False, nothing changed, when the size cannot be held.
  bool resize(QSize size);

  void setBackColor(const QColor& c);  // the stored image returns to the background
  QColor backColor() const { return back_color_; }
  void setForeColor(const QColor& c) { fore_color_ = c; }
  QColor foreColor() const { return fore_color_; }
  void setFont(const QFont& f) { font_ = f; }
  const QFont& font() const { return font_; }

  void setPersistent(bool on) { persistent_ = on; }
  bool persistent() const { return persistent_; }

  // User scale: the left and top coordinates and the extent across and down.
  void setScale(double left, double top, double width, double height);
  void resetScale() { user_scale_ = false; }
  QPointF toPixel(double x, double y) const;
  QPointF toUser(QPointF pixel) const;

  void pset(double x, double y, const QColor& c);
  void line(double x1, double y1, double x2, double y2, const QColor& c);
  // A filled box covering both corner pixels.
  void box(double x1, double y1, double x2, double y2, const QColor& c);
  void circle(double x, double y, double radius, const QColor& c);
  // Prints text at (currentX, currentY) in the fore colour and moves to the start of the next line.
  void print(const QString& text);
  double currentX = 0;
  double currentY = 0;

  // One row of raster cells, each `cell` x `cell` pixels: cell i covers the pixels x_first +
  // i * cell .. + cell - 1 across and y_top .. y_top + cell - 1 down, in colours[i]; a colour of
  // 0 (fully transparent) leaves the cell as it is. Written straight into the image rows.
  void paintCells(int x_first, int y_top, int cell, const QRgb* colours, int n);
  // As paintCells, each colour laid over what the image shows with the given opacity (0..1).
  void blendCells(int x_first, int y_top, int cell, const QRgb* colours, int n, double opacity);

  // Fills the pixels of each raster of `cells` (anything with 1-based members col and row) at the
  // magnification, every pixel of an m x m block, or the one pixel of a 1/k block, in one opaque
  // colour; the changed area is reported once for all of them, not once per raster.
  template <class Cells>
  void fillRasters(const Cells& cells, double magnify, QRgb colour);

  // Removes drawn graphics: the transient layer always, and with persistent drawing on the stored
  // image returns to the background picture.
  void clear();
  // Only the transient layer goes; the stored image stays.
  void clearTransient();

  // Background picture: a picture file (optionally sizing the canvas to it), or none. A file that
  // is missing or not a picture leaves everything as it was and returns false.
  bool loadPicture(const QString& path, bool resize_to_picture);
  void clearPicture();
  // Writes the stored image as a BMP file under path as given, through a temporary file of its
  // own beside it that is renamed into place, so that a failure never leaves a half-written file
  // under the name; a link at the name is replaced and anything else not a file is refused.
  bool saveBmp(const QString& path) const;

  const QImage& storedImage() const { return stored_; }
  // The transient layer; a null image while nothing transient was drawn.
  const QImage& transientImage() const { return transient_; }
  // What is shown: the stored image with the transient layer over it.
  QImage shownImage() const;
  QColor pixelAt(int px, int py) const;

  // Called with the changed area after each drawing operation (the widget repaints it).
  void setChanged(std::function<void(const QRect&)> changed) { changed_ = std::move(changed); }

 private:
  QImage& target();
  QImage& transientLayer();
  void resetStored();
  void touched(const QRect& r) const {
    if (changed_) changed_(r);
  }

  QColor back_color_;
  QColor fore_color_ = Qt::black;
  QFont font_;
  bool persistent_ = true;
  bool user_scale_ = false;
  double scale_left_ = 0, scale_top_ = 0, scale_width_ = 1, scale_height_ = 1;
  QImage picture_;    // background picture, may be null
  QImage stored_;     // persistent drawing over the background
  QImage transient_;  // transparent layer of transient drawing; null until first used
  std::function<void(const QRect&)> changed_;
};

template <class Cells>
void Canvas::fillRasters(const Cells& cells, double magnify, QRgb colour) {
  QImage& img = target();
  const int w = img.width();
  const int h = img.height();
  const int m = pixels_per_raster(magnify);
  const int k = rasters_per_pixel(magnify);
  uchar* const bits = img.bits();
  const qsizetype line = img.bytesPerLine();
  int left = w, top = h, right = -1, bottom = -1;
  if (m == 1 && k == 1) {
    // One pixel per raster, the common case of a long trace: no block arithmetic.
    for (const auto& cell : cells) {
      const int x = cell.col, y = cell.row;
      if (x < 1 || y < 1 || x >= w || y >= h) continue;
      reinterpret_cast<QRgb*>(bits + y * line)[x] = colour;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
    if (right >= 0) touched(QRect(QPoint(left, top), QPoint(right, bottom)));
    return;
  }
  for (const auto& cell : cells) {
    const int c = cell.col, r = cell.row;
    if (c < 1 || r < 1) continue;
    const int x = (c - 1) / k * m + 1;
    const int y = (r - 1) / k * m + 1;
    if (x >= w || y >= h) continue;
    const int x_end = std::min(x + m, w);
    const int y_end = std::min(y + m, h);
    for (int py = y; py < y_end; ++py) {
      auto* row = reinterpret_cast<QRgb*>(bits + py * line);
      std::fill(row + x, row + x_end, colour);
    }
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x_end - 1);
    bottom = std::max(bottom, y_end - 1);
  }
  if (right >= 0) touched(QRect(QPoint(left, top), QPoint(right, bottom)));
}

}  // namespace rillview

#pragma once
// A picture box: a widget that is drawn on pixel by pixel. It keeps a stored
// image (what is saved, printed and copied) and a transient layer above it.
// With persistent drawing on, drawing goes into the stored image; with it
// off, drawing goes into the transient layer and clear() removes it.
// Coordinates are pixels from the top-left corner unless a user scale is set.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QWidget>

namespace rillview {

class PictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);

  void setBackColor(const QColor& c);
  QColor backColor() const { return back_color_; }
  void setForeColor(const QColor& c) { fore_color_ = c; }
  QColor foreColor() const { return fore_color_; }

  void setPersistent(bool on) { persistent_ = on; }
  bool persistent() const { return persistent_; }

  // User scale: the left and top coordinates and the extent across and down.
  void setScale(double left, double top, double width, double height);
  void resetScale();

  void pset(double x, double y, const QColor& c);
  void line(double x1, double y1, double x2, double y2, const QColor& c);
  // A filled box covering both corner pixels.
  void box(double x1, double y1, double x2, double y2, const QColor& c);
  void circle(double x, double y, double radius, const QColor& c);

  double currentX = 0;
  double currentY = 0;
  // Prints text at (currentX, currentY) in the fore colour and moves to the next line.
  void print(const QString& text);

  // Removes drawn graphics: the transient layer always, and with persistent
  // drawing on the stored image returns to the background picture.
  void clear();
  void refresh() { repaint(); }

  // Background picture: load a BMP (optionally sizing the box to it) or empty it.
  bool loadPicture(const QString& path, bool resize_to_picture);
  void clearPicture();
  // The stored image as a BMP file / as a bitmap on the clipboard.
  bool saveImage(const QString& path) const;
  void copyToClipboard() const;

  const QImage& storedImage() const {
    fitImages();
    return stored_;
  }
  // What is on screen: stored image with the transient layer over it.
  QImage shownImage() const;
  QColor pixelAt(int px, int py) const { return shownImage().pixelColor(px, py); }

 signals:
  // Button, and the position in the user scale.
  void mouseDown(Qt::MouseButton button, double x, double y);
  void mouseMove(Qt::MouseButtons buttons, double x, double y);
  void doubleClickEvent();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  QPointF toPixel(double x, double y) const;
  QPointF toUser(QPointF pixel) const;
  QImage& target() {
    fitImages();
    return persistent_ ? stored_ : transient_;
  }
  // Sizes the images to the widget (a hidden widget gets no resize events).
  void fitImages() const;
  void resetStored() const;

  QColor back_color_ = Qt::white;
  QColor fore_color_ = Qt::black;
  bool persistent_ = true;
  bool user_scale_ = false;
  double scale_left_ = 0, scale_top_ = 0, scale_width_ = 1, scale_height_ = 1;
  QImage picture_;            // background picture, may be null
  mutable QImage stored_;     // persistent drawing over the background
  mutable QImage transient_;  // transparent layer of transient drawing
};

}  // namespace rillview

#pragma once
// A picture box: a widget that shows a Canvas (the stored image, with the transient layer over
// it) and reports mouse presses in the canvas's user scale. The canvas always has the widget's
// size; all drawing goes through canvas().

#include <QWidget>

#include "display/canvas.h"

namespace rillview {

class PictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);

  // The drawing surface, sized to the widget (a hidden widget gets no resize events).
  Canvas& canvas();
  const Canvas& canvas() const { return const_cast<PictureBox*>(this)->canvas(); }
  void refresh() { repaint(); }
  QColor pixelAt(int px, int py) const { return canvas().pixelAt(px, py); }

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
  Canvas canvas_;
};

}  // namespace rillview

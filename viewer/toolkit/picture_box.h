#pragma once
// A picture box: a widget that shows a Canvas (the stored image, with the transient layer over
// it) and reports mouse presses in the canvas's user scale. The canvas always has the widget's
// size; all drawing goes through canvas().

#include <QTimer>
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
  // Repaints at once, with whatever drawing is still waiting for its repaint.
  void refresh();
  QColor pixelAt(int px, int py) const { return canvas().pixelAt(px, py); }

 signals:
  // Button, and the position in the user scale.
  void mouseDown(Qt::MouseButton button, double x, double y);
  void mouseMove(Qt::MouseButtons buttons, double x, double y);
  void doubleClickEvent();
  // The wheel turned by `steps` notches (positive away from the user) over pixel pos.
  void wheelTurned(QPointF pos, int steps);
  // A drag with the middle button moved the pointer by delta screen pixels since the last report.
  void dragged(QPoint delta);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  Canvas canvas_;
  // Drawing is repainted a few dozen times a second at most: a plot or trace that changes the
  // canvas row by row or step by step, yielding each time, would otherwise repaint at each step.
  QRect unpainted_;
  QTimer repaint_timer_;
  bool dragging_ = false;
  QPoint drag_at_;      // global position of the last drag report
  int wheel_rest_ = 0;  // eighths of a degree not yet a whole notch (fine-grained wheels)
};

}  // namespace rillview

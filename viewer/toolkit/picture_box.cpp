#include "toolkit/picture_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace rillview {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  canvas_.setFont(font());
  constexpr int kRepaintMs = 30;
  repaint_timer_.setSingleShot(true);
  repaint_timer_.setInterval(kRepaintMs);
  connect(&repaint_timer_, &QTimer::timeout, this, [this] {
    update(unpainted_);
    unpainted_ = QRect();
  });
  canvas_.setChanged([this](const QRect& r) {
    unpainted_ |= r;
    if (!repaint_timer_.isActive()) repaint_timer_.start();
  });
}

void PictureBox::refresh() {
  repaint_timer_.stop();
  if (!unpainted_.isNull()) update(unpainted_);
  unpainted_ = QRect();
  repaint();
}

Canvas& PictureBox::canvas() {
  if (canvas_.size() != size().expandedTo(QSize(1, 1))) canvas_.resize(size());
  return canvas_;
}

void PictureBox::paintEvent(QPaintEvent* e) {
  const Canvas& c = canvas();
  QPainter painter(this);
  const QRect r = e->rect();
  painter.drawImage(r.topLeft(), c.storedImage(), r);
  if (!c.transientImage().isNull()) painter.drawImage(r.topLeft(), c.transientImage(), r);
}

void PictureBox::resizeEvent(QResizeEvent*) {
  canvas();
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
  // The middle button pans the picture; the others press on it.
  if (e->button() == Qt::MiddleButton) {
    dragging_ = true;
    drag_at_ = e->globalPosition().toPoint();
    return;
  }
  const QPointF u = canvas().toUser(e->position());
  emit mouseDown(e->button(), u.x(), u.y());
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) {
    const QPoint at = e->globalPosition().toPoint();
    const QPoint delta = at - drag_at_;
    drag_at_ = at;
    if (!delta.isNull()) emit dragged(delta);
  }
  const QPointF u = canvas().toUser(e->position());
  emit mouseMove(e->buttons(), u.x(), u.y());
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::MiddleButton) return;
  emit doubleClickEvent();
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::MiddleButton) dragging_ = false;
}

void PictureBox::wheelEvent(QWheelEvent* e) {
  constexpr int kNotch = 120;  // eighths of a degree per notch of an ordinary wheel
  wheel_rest_ += e->angleDelta().y();
  const int steps = wheel_rest_ / kNotch;
  wheel_rest_ -= steps * kNotch;
  if (steps != 0) emit wheelTurned(e->position(), steps);
  e->accept();
}

}  // namespace rillview

#include "toolkit/picture_box.h"

#include <QMouseEvent>
#include <QPainter>

namespace rillview {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  canvas_.setFont(font());
  canvas_.setChanged([this](const QRect& r) { update(r); });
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
  const QPointF u = canvas().toUser(e->position());
  emit mouseDown(e->button(), u.x(), u.y());
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
  const QPointF u = canvas().toUser(e->position());
  emit mouseMove(e->buttons(), u.x(), u.y());
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent*) {
  emit doubleClickEvent();
}

}  // namespace rillview

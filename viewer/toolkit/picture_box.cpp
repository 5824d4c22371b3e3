#include "toolkit/picture_box.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace rillview {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  fitImages();
}

void PictureBox::setBackColor(const QColor& c) {
  back_color_ = c;
  resetStored();
  update();
}

void PictureBox::setScale(double left, double top, double width, double height) {
  user_scale_ = true;
  scale_left_ = left;
  scale_top_ = top;
  scale_width_ = width;
  scale_height_ = height;
}

void PictureBox::resetScale() {
  user_scale_ = false;
}

QPointF PictureBox::toPixel(double x, double y) const {
  if (!user_scale_) return {x, y};
  return {(x - scale_left_) * width() / scale_width_, (y - scale_top_) * height() / scale_height_};
}

QPointF PictureBox::toUser(QPointF p) const {
  if (!user_scale_) return p;
  return {scale_left_ + p.x() * scale_width_ / width(),
          scale_top_ + p.y() * scale_height_ / height()};
}

void PictureBox::pset(double x, double y, const QColor& c) {
  QPointF p = toPixel(x, y);
  int px = static_cast<int>(std::floor(p.x())), py = static_cast<int>(std::floor(p.y()));
  QImage& img = target();
  if (img.valid(px, py)) img.setPixelColor(px, py, c);
  update(px, py, 1, 1);
}

void PictureBox::line(double x1, double y1, double x2, double y2, const QColor& c) {
  QPainter painter(&target());
  painter.setPen(c);
  painter.drawLine(toPixel(x1, y1), toPixel(x2, y2));
  update();
}

void PictureBox::box(double x1, double y1, double x2, double y2, const QColor& c) {
  QPointF a = toPixel(x1, y1), b = toPixel(x2, y2);
  int left = static_cast<int>(std::floor(std::min(a.x(), b.x())));
  int top = static_cast<int>(std::floor(std::min(a.y(), b.y())));
  int right = static_cast<int>(std::floor(std::max(a.x(), b.x())));
  int bottom = static_cast<int>(std::floor(std::max(a.y(), b.y())));
  QPainter painter(&target());
  painter.fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), c);
  update(left, top, right - left + 1, bottom - top + 1);
}

void PictureBox::circle(double x, double y, double radius, const QColor& c) {
  QPointF centre = toPixel(x, y);
  double rx = user_scale_ ? radius * width() / scale_width_ : radius;
  QPainter painter(&target());
  painter.setPen(c);
  painter.drawEllipse(centre, rx, rx);
  update();
}

void PictureBox::print(const QString& text) {
  QPointF p = toPixel(currentX, currentY);
  QPainter painter(&target());
  painter.setPen(fore_color_);
  painter.setFont(font());
  QFontMetrics fm(font());
  painter.drawText(QPointF(p.x(), p.y() + fm.ascent()), text);
  currentX = user_scale_ ? scale_left_ : 0;
  currentY = toUser(QPointF(0, p.y() + fm.height())).y();
  update();
}

void PictureBox::clear() {
  fitImages();
  transient_.fill(Qt::transparent);
  if (persistent_) resetStored();
  currentX = user_scale_ ? scale_left_ : 0;
  currentY = user_scale_ ? scale_top_ : 0;
  update();
}

bool PictureBox::loadPicture(const QString& path, bool resize_to_picture) {
  QImage img;
  if (!img.load(path)) return false;
  picture_ = img.convertToFormat(QImage::Format_RGB32);
  if (resize_to_picture) resize(picture_.size());
  resetStored();
  update();
  return true;
}

void PictureBox::clearPicture() {
  picture_ = QImage();
  resetStored();
  update();
}

bool PictureBox::saveImage(const QString& path) const {
  return storedImage().save(path, "BMP");
}

void PictureBox::copyToClipboard() const {
  QApplication::clipboard()->setImage(storedImage());
}

QImage PictureBox::shownImage() const {
  QImage out = storedImage().copy();
  QPainter painter(&out);
  painter.drawImage(0, 0, transient_);
  return out;
}

void PictureBox::paintEvent(QPaintEvent*) {
  fitImages();
  QPainter painter(this);
  painter.drawImage(0, 0, stored_);
  painter.drawImage(0, 0, transient_);
}

void PictureBox::resizeEvent(QResizeEvent*) {
  fitImages();
}

void PictureBox::fitImages() const {
  QSize size = this->size().expandedTo(QSize(1, 1));
  if (stored_.size() == size && transient_.size() == size) return;
  // Keep what was drawn where it still fits; new area shows the background.
  QImage old_stored = stored_, old_transient = transient_;
  resetStored();
  transient_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
  transient_.fill(Qt::transparent);
  QPainter ps(&stored_);
  if (!old_stored.isNull()) ps.drawImage(0, 0, old_stored);
  QPainter pt(&transient_);
  if (!old_transient.isNull()) pt.drawImage(0, 0, old_transient);
}

void PictureBox::resetStored() const {
  QSize size = this->size().expandedTo(QSize(1, 1));
  stored_ = QImage(size, QImage::Format_RGB32);
  stored_.fill(back_color_);
  if (!picture_.isNull()) {
    QPainter painter(&stored_);
    painter.drawImage(0, 0, picture_);
  }
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
  QPointF u = toUser(e->position());
  emit mouseDown(e->button(), u.x(), u.y());
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
  QPointF u = toUser(e->position());
  emit mouseMove(e->buttons(), u.x(), u.y());
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent*) {
  emit doubleClickEvent();
}

}  // namespace rillview

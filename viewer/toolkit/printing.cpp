#include "toolkit/printing.h"

#include <QPainter>
#include <QPrinter>

namespace rillview {

QRect printedRect(QSize picture, QRect page) {
  if (picture.isEmpty() || page.isEmpty()) return QRect(page.topLeft(), picture);
  const QSize fitted = picture.width() <= page.width() && picture.height() <= page.height()
                           ? picture
                           : picture.scaled(page.size(), Qt::KeepAspectRatio);
  return QRect(page.topLeft(), fitted);
}

bool printPicture(Prompter& prompter, const QImage& picture) {
  QPrinter printer;
  if (!prompter.choosePrinter(printer)) return false;
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  painter.drawImage(printedRect(picture.size(), painter.viewport()), picture);
  return painter.end();  // ends the document
}

}  // namespace rillview

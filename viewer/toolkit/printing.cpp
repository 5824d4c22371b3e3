#include "toolkit/printing.h"

#include <QPainter>
#include <QPrinter>

namespace rillview {

bool printPicture(Prompter& prompter, const QImage& picture) {
  QPrinter printer;
  if (!prompter.choosePrinter(printer)) return false;
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  painter.drawImage(0, 0, picture);
  return painter.end();  // ends the document
}

}  // namespace rillview

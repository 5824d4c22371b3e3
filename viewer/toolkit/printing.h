#pragma once
// Printing a picture: the selection dialog goes through the Prompter (so that
// tests can cancel it), then the picture is painted at the page's top-left
// corner and the document ended.

#include <QImage>
#include <QRect>

#include "toolkit/prompter.h"

namespace rillview {

// Returns false when the user cancelled the printer selection or the
// printer could not be started.
bool printPicture(Prompter& prompter, const QImage& picture);

// Where a picture of the given size goes on a page whose printable area is page: at its top-left
// corner, at its own size when it fits, else shrunk to fit whole, keeping its proportions.
QRect printedRect(QSize picture, QRect page);

}  // namespace rillview

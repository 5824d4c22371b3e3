#pragma once
// Printing a picture: the selection dialog goes through the Prompter (so that
// tests can cancel it), then the picture is painted at the page's top-left
// corner and the document ended.

#include <QImage>

#include "toolkit/prompter.h"

namespace rillview {

// Returns false when the user cancelled the printer selection or the
// printer could not be started.
bool printPicture(Prompter& prompter, const QImage& picture);

}  // namespace rillview

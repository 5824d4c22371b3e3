// The grid overlay: the lines of the Kalvor grid over the canvas, in the stored picture or as
// removable graphics.

#include <algorithm>
#include <cmath>

#include "forms/main_form.h"
#include "raster/numbers.h"
#include "toolkit/events.h"

namespace rillview {

namespace {

constexpr int kGridFrameCanvasWidth = 350;  // the canvas holds fraGrid while it is shown
constexpr int kGridFrameCanvasHeight = 225;
constexpr int kGridFrameInset = 10;  // fraGrid sits this far inside the viewport's visible corner
constexpr double kWhiteIndex = 255;  // drawn as pure white, not as palette entry 255

}  // namespace

void MainForm::chkGrid_Click() {
  if (txtTorvapix->text().isEmpty()) {
    beep();
    warn("Must Enter Number of Pixels per Kalvor Grid to Continue! ");
    return;
  }
  if (chkGrid->value() == CheckBox::Checked) {
    enlargeCanvasForFrame(kGridFrameCanvasWidth, kGridFrameCanvasHeight);
    fraGrid->move(hsbScrollLR->value() + kGridFrameInset, vsbScrollTB->value() + kGridFrameInset);
    fraGrid->show();
    fraGrid->raise();
  } else {
    fraGrid->hide();
  }
}

void MainForm::optGrdBlack_Click() {
  state_.color_index = 0;
}

void MainForm::optGrdWhite_Click() {
  state_.color_index = kWhiteIndex;
}

void MainForm::optGrdImage_Click() {
  picTemp->canvas().setPersistent(true);
  optGrdClear->setEnabled(false);
}

void MainForm::optGrdGraph_Click() {
  picTemp->canvas().setPersistent(false);
  optGrdClear->setEnabled(true);
}

void MainForm::optGrdClear_Click() {
  if (!optGrdClear->value()) return;
  picTemp->canvas().clearTransient();
  optGrdGraph->setValue(true);
}

void MainForm::cmdGrdDraw_Click() {
  fraGrid->hide();
  chkGrid->setValue(CheckBox::Unchecked);
  restoreCanvas();

  const double m = state_.magnify;
  const double step = leading_number(txtTorvapix->text().toStdString()) * m;
  const double y0 = (state_.grid_start_row - 1) * m + 1;
  const double x0 = (state_.grid_start_col - 1) * m + 1;
  const double xe = state_.raster.num_cols * m;
  const double ye = state_.raster.num_rows * m;
  if (optGrdBlack->value()) state_.color_index = 0;
  if (optGrdWhite->value()) state_.color_index = kWhiteIndex;
  const QColor colour = state_.color_index == kWhiteIndex
                            ? QColor(255, 255, 255)
                            : state_.palette.color(static_cast<int>(
                                  std::lround(std::clamp(state_.color_index, -1.0, 1000.0))));
  Canvas& canvas = picTemp->canvas();
  // A step of 0 or less would never reach the edge: nothing is drawn then.
  if (step > 0) {
    for (double x = x0; x <= xe; x += step) canvas.line(x, y0, x, ye, colour);
    for (double y = y0; y <= ye; y += step) canvas.line(x0, y, xe, y, colour);
  }
  canvas.setPersistent(true);
}

void MainForm::cmdGrdCancel_Click() {
  picTemp->canvas().setPersistent(true);
  fraGrid->hide();
  chkGrid->setValue(CheckBox::Unchecked);
  restoreCanvas();
}

}  // namespace rillview

// Amorphous subareas: the information box, the subarea drawing amorphplot and their buttons.

#include <algorithm>

#include "display/figure.h"
#include "forms/main_form.h"
#include "grid/subarea.h"
#include "raster/messages.h"
#include "toolkit/events.h"

namespace rillview {

// Fills the box from scratch on each call, for both subarea reports. QRect::right() is left +
// width - 1, which is why 1 is added before the width comes off: with a viewport at x 100 and 500
// wide, right() is 599, and a box 200 wide starts at 400 and ends flush with it.
void MainForm::showInformation(const std::vector<std::string>& lines, int width, int height,
                               double left, double top) {
  // The box keeps to the right edge of the plot's viewport, whatever its size.
  picAmorpInfo->setGeometry(picPlot->geometry().right() + 1 - width, picPlot->y(), width, height);
  picAmorpInfo->show();
  picAmorpInfo->raise();
  Canvas& canvas = picAmorpInfo->canvas();
  canvas.clearPicture();
  canvas.clear();
  drawFigure(canvas, {.text = lines, .text_left = left, .text_top = top});
  information_lines_ = lines;
  picAmorpInfo->refresh();
}

// Reports on the channel of the last clicked subarea, held in cur_chindex, while amorphplot gets
// its channel as an argument.
void MainForm::showSubareaInformation() {
  const SubareaInformation info = subarea_information(state_.raster.work_dir, state_.cur_chindex,
                                                      SubareaCaller::click, state_.grid_mode);
  showInformation(info.lines, kSubareaInfoWidth, kSubareaInfoHeight, 0, kSubareaInfoTop);
  if (!info.message.empty()) prompter_.message(QString::fromStdString(info.message), Icon::None);
  // An incomplete report leaves the caption that chkContrib already had.
  if (info.complete) chkContrib->setText(QString::fromStdString(info.caption));
}

// Shows the subarea's information first, then sizes the drawing, lays down its grid and adds the
// arrows raster by raster. If the size is refused, the information box is already renewed, but
// picAmorp, the saved sizes and current_picture are untouched.
void MainForm::amorphplot(long long chindex, int sminr, int smaxr, int sminc, int smaxc) {
  const SubareaInformation info = subarea_information(state_.raster.work_dir, chindex,
                                                      SubareaCaller::amorphplot, state_.grid_mode);
  showInformation(info.lines, kSubareaInfoWidth, kSubareaInfoHeight, 0, kSubareaInfoTop);
  if (!info.message.empty()) prompter_.message(QString::fromStdString(info.message), Icon::None);

  const AmorphLayout layout =
      amorph_layout(sminr, smaxr, sminc, smaxc, state_.plot_width, state_.plot_height);
  // Tested ahead of the casts to int below, so that a huge layout is refused while it still has
  // its full value.
  if (!canvasFits(layout.width, layout.height)) {
    warn(QString("Error --- The subarea drawing needs a picture of %1 x %2 pixels, more than can "
                 "be held!")
             .arg(layout.width)
             .arg(layout.height));
    return;
  }
  if (layout.widened) state_.saved_width = layout.width;
  if (layout.heightened) state_.saved_height = layout.height;
  picAmorp->resize(static_cast<int>(layout.width), static_cast<int>(layout.height));
  picAmorp->move(0, 0);
  picAmorp->show();
  picAmorp->raise();
  Canvas& canvas = picAmorp->canvas();
  canvas.clearPicture();
  canvas.clear();
  // Set before the arrows are drawn: the callback below yields to events, and a Save or Clear
  // handled there must already act on this drawing.
  state_.current_picture = Picture::amorph;
  // These fixed ranges replace those of the plot canvas; cmdAmorpReturn_Click works the canvas
  // ranges out again.
  hsbScrollLR->setMaximum(static_cast<int>(kAmorphScrollMax));
  vsbScrollTB->setMaximum(static_cast<int>(kAmorphScrollMax));
  const std::string legend[] = {kAmorphLegend};
  drawFigure(canvas, {.text = legend,
                      .text_left = kAmorphLegendX,
                      .text_top = kAmorphLegendY,
                      .lines = layout.grid,
                      .line_colour = kGridLineColour});

  // The callback draws one raster's arrows over what is there, shows its row and column, and lets
  // other handlers run before the next raster.
  const bool read = amorph_arrows(state_.raster, chindex, sminr, smaxr, sminc, smaxc, layout.scale,
                                  [&](int row, int col, std::span<const Arrow> arrows) {
                                    drawFigure(canvas, {.arrows = arrows});
                                    txtOut1->setText(QString::number(row));
                                    txtOut2->setText(QString::number(col));
                                    picAmorp->refresh();
                                    yieldEvents();
                                  });
  // Arrows drawn before the read failed stay in the picture.
  if (!read)
    warn(QString::fromStdString(unreadable_file_message(state_.raster.work_dir + "subwta.out")));
}

void MainForm::cmdAmorpInfoSave_Click() {
  // A picture, so a BMP under the picture's name, as Save gives it: the name in txtFilename is
  // usually the raster just plotted.
  const QString name = bmpName(txtFilename->text());
  // The box shows the name that is really used for the file.
  txtFilename->setText(name);
  savePicture(*picAmorpInfo, name, true);
}

void MainForm::cmdAmorpInfoHide_Click() {
  picAmorpInfo->hide();
}

// Gives the scroll bars and the picture commands back to the plot canvas. A canvas 500 pixels wide
// in a viewport of 580 would give a range of -80, so it is held at 0.
void MainForm::cmdAmorpReturn_Click() {
  picAmorp->hide();
  state_.current_picture = Picture::temp;
  hsbScrollLR->setMaximum(std::max(0, picTemp->width() - picPlot->width()));
  vsbScrollTB->setMaximum(std::max(0, picTemp->height() - picPlot->height()));
}

}  // namespace rillview

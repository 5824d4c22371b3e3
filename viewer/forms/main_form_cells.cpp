// The square Kalvor grid cells: the cell size, the chosen cell with its text boxes, scroll bars
// and 3 x 3 pad, the selection click and the information box, the close-up cellplot and the
// reach network reachplot.

#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <span>

#include "display/figure.h"
#include "display/zoomplot.h"
#include "forms/main_form.h"
#include "grid/closeup.h"
#include "grid/grid_geometry.h"
#include "raster/messages.h"
#include "raster/numbers.h"
#include "toolkit/events.h"

namespace rillview {

namespace {

// Carries the chosen Kalvor cell between its text boxes, scroll bars and pad, and draws it. The
// cell is held as text in txtTorvaX and txtTorvaY: the bars are set from that text, and their
// change handlers write back into it. gridCellSelection and Check_Click each store a new cell and
// then call cmdTorva_Click, where chkTorvaSelect decides between the close-up in picTorva and the
// reach network over picTemp. The geometry comes from free functions whose result structs carry
// the messages shown here.
QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

double numberIn(const TextBox* box) {
  return leading_number(box->text().toStdString());
}

// The text of a box as a scroll-bar value: a 16-bit whole number within the bar's range.
int barValue(const TextBox* box, const QScrollBar* bar) {
  // Clamped while still a double, so the cast cannot overflow: 70000 on a bar of 1 to 500 gives
  // 500, and 0 gives 1.
  const double v = std::nearbyint(numberIn(box));
  return static_cast<int>(std::clamp<double>(v, bar->minimum(), bar->maximum()));
}

// A count of 0 gives the range 1 to 1, so the minimum never exceeds the maximum.
void setBarRange(QScrollBar* bar, int count) {
  const QSignalBlocker quiet(bar);
  bar->setRange(1, std::max<int>(1, count));
}

}  // namespace

// box counts from 1 to 9, so box 1 is Check1 at index 0.
CheckBox* MainForm::padBox(int box) const {
  CheckBox* const pad[] = {Check1, Check2, Check3, Check4, Check5, Check6, Check7, Check8, Check9};
  return pad[box - 1];
}

void MainForm::txtTorvapix_LostFocus() {
  const PixelCheck check =
      check_pixels_per_side(txtTorvapix->text().toStdString(), state_.pixels_per_cell,
                            txtTorvameter->text().toStdString());
  for (const std::string& w : check.warnings) warn(qs(w));
  // A restore puts the number from state_ back and leaves early, so txtTORVA keeps the cell size
  // it showed before.
  if (check.restore) {
    txtTorvapix->setText(QString::number(state_.pixels_per_cell));
    txtTorvapix->setFocus();
    return;
  }
  txtTORVA->setText(qs(check.cell_size_text));
}

void MainForm::txtTorvaX_LostFocus() {
  // Only the whole part is compared: with a maximum of 500, 500.7 stays in the box while barValue
  // sets the bar to 500.
  if (integer_part(numberIn(txtTorvaX)) > hsbCol->maximum())
    txtTorvaX->setText(QString::number(hsbCol->maximum()));
  hsbCol->setValue(barValue(txtTorvaX, hsbCol));
}

void MainForm::txtTorvaY_LostFocus() {
  if (integer_part(numberIn(txtTorvaY)) > hsbRow->maximum())
    txtTorvaY->setText(QString::number(hsbRow->maximum()));
  hsbRow->setValue(barValue(txtTorvaY, hsbRow));
}

void MainForm::Check_Click(int box) {
  CheckBox* clicked = padBox(box);
  if (box == 5) {
    // The centre stands for the chosen cell: it only goes back to grey.
    clicked->setValue(CheckBox::Grayed);
    return;
  }
  // The loop below clears the pad, and a clear that arrives here as a click must not start another
  // move.
  if (clicked->value() != CheckBox::Checked) return;
  const PadMove move =
      pad_move(box, numberIn(txtTorvaX), numberIn(txtTorvaY), hsbCol->maximum(), hsbRow->maximum());
  // Both texts are written before the bars, because barValue reads the bar's new value from the
  // text.
  txtTorvaY->setText(qs(decimal_text(move.y)));
  txtTorvaX->setText(qs(decimal_text(move.x)));
  if (move.set_row_bar) hsbRow->setValue(barValue(txtTorvaY, hsbRow));
  if (move.set_col_bar) hsbCol->setValue(barValue(txtTorvaX, hsbCol));
  // The pressed box is cleared too, so that the next press checks it again and moves another step.
  for (int k = 1; k <= 9; ++k) {
    if (k != 5) padBox(k)->setValue(CheckBox::Unchecked);
  }
  Check5->setValue(CheckBox::Grayed);
  cmdTorva_Click();
}

void MainForm::chkTorvaSelect_Click() {
  const RasterState& r = state_.raster;
  if (chkTorvaSelect->value() == CheckBox::Checked) {
    // Without a usable number of rasters per side the range check is skipped, and only the bars
    // limit the cell.
    if (const auto pixels = rasters_per_side(txtTorvapix->text().toStdString())) {
      const GridCell in_range = closeup_cell_in_range(
          {integer_part(numberIn(txtTorvaX)), integer_part(numberIn(txtTorvaY))}, *pixels,
          r.num_rows, r.num_cols);
      // The corrected cell serves only to detect a change: a coordinate that differs is set to 1,
      // not to the value returned.
      if (in_range.x != integer_part(numberIn(txtTorvaX))) txtTorvaX->setText("1");
      if (in_range.y != integer_part(numberIn(txtTorvaY))) txtTorvaY->setText("1");
    }
    state_.current_picture = Picture::torva;
    txtTorvaX->show();
    txtTorvaY->show();
    // The range first, without its handlers: a bar clamped into its new range would otherwise
    // write that value into the text box before the box's own value is taken.
    setBarRange(hsbRow, r.num_rows);
    hsbRow->setValue(barValue(txtTorvaY, hsbRow));
    hsbRow->show();
    setBarRange(hsbCol, r.num_cols);
    hsbCol->setValue(barValue(txtTorvaX, hsbCol));
    hsbCol->show();
    for (int k = 1; k <= 9; ++k) padBox(k)->show();
  } else {
    // With Picture::temp current, the two scroll handlers move picTemp again. The text boxes stay
    // visible and keep the chosen cell.
    state_.current_picture = Picture::temp;
    hsbRow->hide();
    hsbCol->hide();
    picTorva->hide();
    for (int k = 1; k <= 9; ++k) padBox(k)->hide();
  }
}

void MainForm::cmdTorva_Click() {
  if (chkTorvaSelect->value() == CheckBox::Checked)
    cellplot();
  else
    reachplot();
}

// Hiding the close-up is left to chkTorvaSelect_Click, so the button and the double click on the
// picture end in the same state.
void MainForm::cmdTorvaReturn_Click() {
  chkTorvaSelect->setValue(CheckBox::Unchecked);
}

void MainForm::picTorva_DblClick() {
  chkTorvaSelect->setValue(CheckBox::Unchecked);
}

void MainForm::gridCellSelection(int col, int row) {
  const GridOrigin origin{true, state_.grid_start_row, state_.grid_start_col};
  const GridSelection selection =
      select_grid_cell({col, row}, origin, txtTorvapix->text().toStdString(),
                       state_.raster.num_rows, state_.raster.num_cols);
  // A refused selection leaves the chosen cell and the picture as they were and sends the user to
  // the pixel count.
  if (!selection.ok) {
    warn(qs(selection.message));
    beep();
    txtTorvapix->setFocus();
    return;
  }
  // Checked before the new cell is written: chkTorvaSelect_Click sets the bars' ranges from the
  // raster, and barValue clamps to those ranges below.
  chkTorvaSelect->setValue(CheckBox::Checked);
  txtTorvaX->setText(QString::number(selection.cell.x));
  txtTorvaY->setText(QString::number(selection.cell.y));
  hsbCol->setValue(barValue(txtTorvaX, hsbCol));
  hsbRow->setValue(barValue(txtTorvaY, hsbRow));
  picTorva->show();
  picTorva->raise();
  cmdTorva_Click();
}

void MainForm::gridCellInformation() {
  const GridCellInformation info =
      grid_cell_information(state_.raster.work_dir, numberIn(txtTorvaX), numberIn(txtTorvaY));
  if (!info.shown) {
    if (!info.message.empty()) prompter_.message(qs(info.message), Icon::None);
    return;
  }
  showInformation(info.lines, kGridInfoWidth, kGridInfoHeight, kGridInfoLeft, kGridInfoTop);
  chkContrib->setText(qs(info.caption));
}

void MainForm::cellplot() {
  const RasterState& r = state_.raster;
  const GridOrigin origin{true, state_.grid_start_row, state_.grid_start_col};
  const GridCell cell{integer_part(numberIn(txtTorvaX)), integer_part(numberIn(txtTorvaY))};
  // The qualified name is needed, since a plain cellplot here would find this member function
  // instead.
  const CellPlot plot = rillview::cellplot(
      r.work_dir, r.num_rows, r.num_cols, origin, txtTorvapix->text().toStdString(),
      txtTorvameter->text().toStdString(), cell, state_.screen_class);
  // Tested before the canvas is cleared, so a failure leaves the previous close-up standing.
  if (!plot.drawn) {
    beep();
    warn(qs(plot.message));
    return;
  }
  Canvas& canvas = picTorva->canvas();
  picTorva->refresh();
  canvas.clear();
  // color_index is shared state: the grid overlay's colour options set the same field.
  state_.color_index = kCloseupPaletteIndex;
  drawFigure(canvas, {.text = plot.info,
                      .text_top = kCloseupInfoTop,
                      .lines = plot.grid,
                      .line_colour = kCloseupGridColour});
  picTorva->refresh();
  const RasterRange& range = plot.rasters;
  const ZoomWindow window{static_cast<int>(range.first_row), static_cast<int>(range.last_row),
                          static_cast<int>(range.first_col), static_cast<int>(range.last_col)};
  const bool zoomed = zoomplot(canvas, r, zoomLayoutFor(state_.screen_class), numberIn(txtTorvapix),
                               window, [this] { picTorva->refresh(); });
  picTorva->refresh();
  // The flow path is drawn after zoomplot has painted the rasters; drawn earlier, it could be
  // painted over.
  drawFigure(canvas, {.arrows = plot.flow_path});
  picTorva->refresh();
  if (!plot.message.empty()) prompter_.message(qs(plot.message), Icon::None);
  // zoomplot reads flovec.out, uparea.out, relief.out and bound.out raster by raster.
  if (!zoomed)
    warn(qs(
        unreadable_file_message(r.work_dir + "flovec.out, uparea.out, relief.out or bound.out")));
}

void MainForm::reachplot() {
  const GridOrigin origin{true, state_.grid_start_row, state_.grid_start_col};
  const ReachPlot plot = rillview::reachplot(
      state_.raster.work_dir, txtTorvapix->text().toStdString(), state_.magnify, origin);
  if (!plot.drawn) {
    warn(qs(plot.message));
    return;
  }
  Canvas& canvas = picTemp->canvas();
  // The arrows of each run of one grid row, then a refresh: once per grid row, not per arrow.
  const std::span<const Arrow> arrows = plot.arrows;
  // Steps through runs of equal neighbours in grid_rows, which runs parallel to arrows. Rows 4, 4,
  // 5 give the run 0 to 2 and then 2 to 3, end excluded.
  for (std::size_t first = 0, end = 0; first < arrows.size(); first = end) {
    end = first + 1;
    while (end < arrows.size() && plot.grid_rows[end] == plot.grid_rows[first]) ++end;
    drawFigure(canvas, {.arrows = arrows.subspan(first, end - first)});
    picTemp->refresh();
  }
  picTemp->refresh();
}

}  // namespace rillview

// The main form's file selection frame, the scrolling of its pictures and the cell navigation bars.

#include <QDir>
#include <cmath>

#include "forms/file_selection.h"
#include "forms/main_form.h"
#include "toolkit/events.h"

namespace rillview {

namespace {
// Lets the user pick a file in a frame over the plot, and moves the pictures under the scroll
// bars. A change of drive sets the directory list, whose path feeds the file list; OK joins both
// into txtFilename. The canvas grows while the frame shows and shrinks back when it closes.
constexpr int kFrameCanvasSide =
    350;  // the canvas is enlarged to at least this while the frame shows
}

void MainForm::txtFilename_DblClick() {
  cmdFile_Click();
}

void MainForm::enlargeCanvasForFrame(int width, int height) {
  // The size is saved before the change, and there is one saved size, so restoreCanvas must run
  // before the next enlargement. A 200 x 500 canvas becomes 350 x 500 for the file frame.
  state_.saved_width = picTemp->width();
  state_.saved_height = std::round(picTemp->height());
  setCanvasSize(std::max(picTemp->width(), width), std::max(picTemp->height(), height));
}

void MainForm::restoreCanvas() {
  setCanvasSize(static_cast<int>(state_.saved_width), static_cast<int>(state_.saved_height));
}

void MainForm::cmdFile_Click() {
  enlargeCanvasForFrame(kFrameCanvasSide, kFrameCanvasSide);
  fraFileSelect->show();
  fraFileSelect->raise();
  filBox2->refresh();
}

void MainForm::drvBox2_Change() {
  QString drive = drvBox2->drive();
  if (!dirBox2->setPath(drive)) {
    beep();
    warn("ERROR - Error Reading Drive " + drive);
    // The drive list returns to the directory still shown.
    drvBox2->setDrive(dirBox2->path());
  }
}

void MainForm::dirBox2_Change() {
  QString path = dirBox2->path();
  if (!filBox2->setPath(path)) dirBox2_PathNotFound(path);
}

void MainForm::dirBox2_PathNotFound(const QString& path) {
  beep();
  warn("ERROR - Path " + path + "Not Found!");
  dirBox2->setPath(QDir::rootPath());
}

void MainForm::dirBox2_Click() {
  filBox2->setPath(dirBox2->path());
  filBox2->refresh();
}

void MainForm::cboBox2_Click() {
  filBox2->setPattern(selectedPattern(*cboBox2, mainFileFilters()));
}

void MainForm::filBox2_DblClick() {
  cmdOK2_Click();
}

void MainForm::cmdOK2_Click() {
  txtFilename->setText(joinDirFile(dirBox2->path(), filBox2->fileName()));
  // Closes the frame the way Cancel does; the two differ only in the text set above.
  cmdCancel2_Click();
}

void MainForm::cmdCancel2_Click() {
  fraFileSelect->hide();
  restoreCanvas();
}

void MainForm::hsbScrollLR_Change() {
  PictureBox* p = state_.current_picture == Picture::temp ? picTemp : picAmorp;
  // A bar value of 120 puts the left edge at -120, which brings column 120 to the viewport's edge.
  p->move(-hsbScrollLR->value(), p->y());
}

void MainForm::vsbScrollTB_Change() {
  PictureBox* p = state_.current_picture == Picture::temp ? picTemp : picAmorp;
  p->move(p->x(), -vsbScrollTB->value());
}

// The Kalvor cell navigation bars show their values.
void MainForm::hsbCol_Change() {
  txtTorvaX->setText(QString::number(hsbCol->value()));
}

void MainForm::hsbRow_Change() {
  txtTorvaY->setText(QString::number(hsbRow->value()));
}

}  // namespace rillview

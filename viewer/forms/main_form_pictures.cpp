// The picture buttons: Clear, Save and Load as BMP, Print, Clipboard, and the demonstration.

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <cmath>

#include "forms/main_form.h"
#include "raster/demo_script.h"
#include "raster/magnification.h"
#include "raster/messages.h"
#include "raster/numbers.h"
#include "raster/paths.h"
#include "raster/replace_file.h"
#include "toolkit/events.h"
#include "toolkit/printing.h"

namespace rillview {

namespace {

// The picture commands work on the canvas of whichever box the form's current picture selects, so
// one set of handlers serves all three boxes. Saving runs through a function that reports its own
// refusals and returns whether the file was written. The demonstration instead draws into picTemp.
// Its button caption doubles as the running flag, which a second press, handled while the show
// yields, puts back to stop it.
const QString kCaptionDemo = "&Demo";
const QString kCaptionDemoQuit = "&Quit";

}  // namespace

// Only what follows the last dot is replaced: "run.a.out" becomes "run.a.bmp", and "run" without a
// dot becomes "run.bmp".
QString bmpName(const QString& name) {
  const qsizetype dot = name.lastIndexOf('.');
  return dot < 0 ? name + ".bmp" : name.left(dot + 1) + "bmp";
}

PictureBox* MainForm::currentPictureBox() const {
  if (state_.current_picture == Picture::torva) return picTorva;
  if (state_.current_picture == Picture::amorph) return picAmorp;
  return picTemp;
}

void MainForm::cmdClearBMP_Click() {
  PictureBox* box = currentPictureBox();
  Canvas& canvas = box->canvas();
  canvas.clearPicture();
  const bool persistent = canvas.persistent();
  // The mode is switched on for this one clear and then restored, so later drawing finds the
  // canvas in the mode it had.
  canvas.setPersistent(true);
  canvas.clear();
  canvas.setPersistent(persistent);
  // With both shown flags off, redrawShown returns at once, so a later zoom does not bring the
  // cleared plot back. The size below takes the larger value: a plot width of 600 and a raster
  // extent of 800 give 800.
  if (box == picTemp) {
    state_.results_shown = false;
    raster_shown_ = false;
    trace_shown_ = false;
    const RasterState& r = state_.raster;
    // The raster at the current magnification, which below 1 is smaller than its count.
    setCanvasSize(static_cast<int>(std::max<double>(state_.plot_width,
                                                    rasters_extent(r.num_cols, state_.magnify))),
                  static_cast<int>(std::max<double>(state_.plot_height,
                                                    rasters_extent(r.num_rows, state_.magnify))));
  }
  beep();
}

void MainForm::cmdSaveBMP_Click() {
  const QString name = bmpName(txtFilename->text());
  txtFilename->setText(name);
  savePicture(*currentPictureBox(), name, true);
}

// The refusals come before the overwrite question, so nobody is asked about a file that would then
// be turned down. Passing ask as false skips only that question.
bool MainForm::savePicture(const PictureBox& box, const QString& name, bool ask) {
  const std::string path = name.toStdString();
  // A picture never takes the place of a file the project is made of, whatever its name ends in.
  if (is_project_file(state_.raster.work_dir, path)) {
    beep();
    warn(QString::fromStdString(project_file_message(path)));
    return false;
  }
  if (is_unreplaceable(path)) {
    beep();
    warn(QString::fromStdString(not_a_file_message(path)));
    return false;
  }
  // A picture the memory could not be had for is smaller than its box: saving it would give a
  // wrong picture.
  const QSize wanted = box.size().expandedTo(QSize(1, 1));
  // A side of 0 counts as 1, so a box of 0 x 40 must have a canvas of 1 x 40 to pass.
  if (box.canvas().size() != wanted) {
    beep();
    warn(QString("Error --- Not enough memory for a picture of %1 x %2 pixels!")
             .arg(wanted.width())
             .arg(wanted.height()));
    return false;
  }
  if (ask && QFileInfo::exists(name) &&
      prompter_.message("Overwrite: " + name, Icon::Question, Buttons::YesNo) == Answer::No)
    return false;
  if (!box.canvas().saveBmp(name)) {
    beep();
    warn("Error --- Invalid Path\\Filename!");
    return false;
  }
  beep();
  return true;
}

void MainForm::cmdLoadBMP_Click() {
  const QString name = txtFilename->text();
  if (!name.endsWith(".bmp") && !name.endsWith(".BMP")) {
    beep();
    warn("Selected File Is Not A BMP!");
    return;
  }
  PictureBox* box = currentPictureBox();
  Canvas& canvas = box->canvas();
  const bool is_canvas = box == picTemp;
  if (!canvas.loadPicture(name, is_canvas)) {
    beep();
    warn("Error --- " + name + " is missing or not a picture!");
    return;
  }
  if (is_canvas) {
    setCanvasSize(canvas.width(), canvas.height());
    state_.saved_width = canvas.width();
    state_.saved_height = canvas.height();
  }
  beep();
}

void MainForm::cmdPrint_Click() {
  // QImage shares its pixels until one side changes them, so drawing on the canvas meanwhile does
  // not alter the picture being printed.
  const QImage picture = currentPictureBox()->canvas().storedImage();
  setBusyCursor(true);
  printPicture(prompter_, picture);
  beep();
  setBusyCursor(false);
}

void MainForm::cmdClip_Click() {
  QApplication::clipboard()->setImage(currentPictureBox()->canvas().storedImage());
}

void MainForm::cmdDemo_Click() {
  if (cmdDemo->text() == kCaptionDemoQuit) {
    cmdDemo->setText(kCaptionDemo);
    beep();
    warn("Demonstration Cancelled!");
    return;
  }
  // The working directory is where a project's pictures are; a drive root means nothing here.
  const QString answer = prompter_.input("Enter Path to DEMO.INP and Demo files", "Demonstration",
                                         QString::fromStdString(state_.raster.work_dir));
  if (answer.isEmpty()) {
    beep();
    warn("Invalid entry or Action Cancelled!");
    return;
  }
  runDemonstration(work_dir_from_text(answer.trimmed().toStdString()));
  // A show that runs to its end leaves the Quit caption standing; without this reset the next
  // press would count as a cancel.
  cmdDemo->setText(kCaptionDemo);
}

void MainForm::runDemonstration(const std::string& dir) {
  // The names are simply appended, so dir must bring its own trailing separator: "show/" gives
  // "show/demo.inp".
  DemoShow show(dir + "demo.inp");
  if (!show.ok()) {
    beep();
    warn("Error --- Invalid Entry or File not found !");
    return;
  }
  prompter_.message("Click OK to begin Demonstration", Icon::None);
  // This must precede the loop, whose first stop test would otherwise see the idle caption and end
  // the show.
  cmdDemo->setText(kCaptionDemoQuit);
  auto stopped = [this] { return cmdDemo->text() == kCaptionDemo; };
  while (!show.finished()) {
    // A picture that fails to load skips the wait below, so this yield is what lets a cancel
    // through during a run of missing pictures.
    yieldEvents();
    if (stopped()) return;
    const auto name = show.nextPicture();
    if (!name) return;
    const QString path = QString::fromStdString(dir + *name);
    if (!picTemp->canvas().loadPicture(path, false)) {
      warn("Error --- Demonstration picture " + path + " is missing or not a picture!");
      continue;
    }
    picTemp->refresh();
    // Taken after loading and refreshing, so a slow load does not shorten the time the picture
    // stays up.
    const auto shown = DemoShow::Clock::now();
    while (const auto ms = show.pollFor(shown)) {
      waitEvents(*ms);
      if (stopped()) return;
    }
  }
}

}  // namespace rillview

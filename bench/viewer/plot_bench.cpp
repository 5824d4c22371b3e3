// Times a plot as a user's click on Plot makes it: the main form on a project (terraingen writes
// one: terraingen --synthetic 4000x4000 --out DIR), the raster named in the file box, a click on
// Plot, which reads it with readgrid (a yield per row), draws it on the picture box (a yield per
// row) and shows it. The read alone is timed beside it. Usage: plot_bench PROJECT_DIR [FILE
// [MAGNIFY [RUNS]]], FILE relief.out by default, MAGNIFY as the Magnify box takes it (1, 1/4, fit).

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "batch/batch.h"
#include "raster/readgrid.h"
#include "timing.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: plot_bench PROJECT_DIR [FILE [MAGNIFY [RUNS]]]\n");
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString file = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString("relief.out");
  const QString magnify = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString("1");
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;

  rillview::ViewerState state;
  rillview::BatchPrompter prompter;
  rillview::BatchDriver driver(state, prompter);
  if (!driver.start(QString::fromLocal8Bit(argv[1]))) return 1;
  rillview::MainForm& form = driver.form();
  // Option frames are answered as the batch's --plot answers them.
  for (const rillview::BatchCommand& c : rillview::batchCommands())
    if (std::string_view(c.name) == "plot") driver.answerAs(c.answers);
  prompter.queueInput(magnify);
  form.chkMagnify->setValue(rillview::CheckBox::Checked);
  const QString path = driver.inWorkDir(file);

  double read = 1e30, plot = 1e30;
  for (int run = 0; run < runs; ++run) {
    rillview::RasterState alone = state.raster;
    auto start = Clock::now();
    if (!rillview::readgrid(alone, path.toStdString()).ok()) return 1;
    read = std::min(read, bench::seconds_since(start));
    alone = {};
    form.cmdClearBMP->click();
    form.txtFilename->setText(path);
    start = Clock::now();
    form.cmdPlot->click();
    plot = std::min(plot, bench::seconds_since(start));
    if (prompter.failed()) return 1;
  }
  std::printf("%s, %d x %d rasters at magnification %s: picture %d x %d\n",
              path.toLocal8Bit().constData(), state.raster.num_cols, state.raster.num_rows,
              form.chkMagnify->text().toLocal8Bit().constData(), form.picTemp->width(),
              form.picTemp->height());
  std::printf("readgrid alone:          %.3f s\n", read);
  std::printf("Plot click (read, draw): %.3f s, drawing %.3f s\n", plot, plot - read);
  return 0;
}

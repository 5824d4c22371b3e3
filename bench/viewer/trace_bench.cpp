// Times the contributing-area trace as a user's press makes it: the main form on a project
// (terraingen writes one: terraingen --synthetic 4000x4000 --out DIR), "Cont. Area" checked, a
// press on the outlet (the raster of the largest upslope area) through the form's handler, which
// traces, shades every traced raster on the picture box and shows the area. For comparison the
// trace alone over the same flow grid, without the form. Usage: trace_bench PROJECT_DIR [RUNS]

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "batch/batch.h"
#include "query/contributing_area.h"
#include "raster/readgrid.h"
#include "timing.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: trace_bench PROJECT_DIR [RUNS]\n");
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

  rillview::ViewerState state;
  rillview::BatchPrompter prompter;
  rillview::BatchDriver driver(state, prompter);
  auto start = Clock::now();
  if (!driver.start(QString::fromLocal8Bit(argv[1]))) return 1;
  const double load = bench::seconds_since(start);

  // The outlet: the raster of the largest upslope area, read into a grid of its own.
  rillview::RasterState up = state.raster;
  if (!rillview::readgrid(up, up.work_dir + "uparea.out").ok()) return 1;
  int outlet_col = 1, outlet_row = 1;
  for (int c = 1; c <= up.num_cols; ++c)
    for (int r = 1; r <= up.num_rows; ++r)
      if (up.value_grid(c, r) > up.value_grid(outlet_col, outlet_row)) {
        outlet_col = c;
        outlet_row = r;
      }
  up = {};

  double alone = 1e30, pressed = 1e30;
  std::size_t count = 0;
  rillview::MainForm& form = driver.form();
  form.chkAmorph->setValue(rillview::CheckBox::Unchecked);
  form.chkContrib->setValue(rillview::CheckBox::Checked);
  for (int run = 0; run < runs; ++run) {
    start = Clock::now();
    const rillview::TraceResult t =
        rillview::trace_contributing_area(state.raster, outlet_col, outlet_row);
    alone = std::min(alone, bench::seconds_since(start));
    start = Clock::now();
    form.pressRaster({outlet_col, outlet_row});
    pressed = std::min(pressed, bench::seconds_since(start));
    count = state.trace_queue.size();
    if (static_cast<std::size_t>(t.count()) != count || prompter.failed()) return 1;
  }
  std::printf("project %d x %d, loaded in %.3f s; outlet column %d, row %d: %zu rasters\n",
              state.raster.num_cols, state.raster.num_rows, load, outlet_col, outlet_row, count);
  std::printf("trace alone:                   %.3f s, %.1f M rasters/s\n", alone,
              static_cast<double>(count) / alone / 1e6);
  std::printf("press through the form:        %.3f s, %.1f M rasters/s, %.2f x the trace alone\n",
              pressed, static_cast<double>(count) / pressed / 1e6, pressed / alone);
  std::printf("magnification %g, caption: %s\n", state.magnify,
              form.chkContrib->text().toLocal8Bit().constData());
  return 0;
}

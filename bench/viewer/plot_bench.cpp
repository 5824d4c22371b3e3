// Plots an 8,192 x 8,192 raster at magnification 1, yielding to the event loop once per row as the
// form does, and compares the time with filling a QImage of that size directly (one fill, and a
// loop that writes every pixel). Usage: plot_bench [size] [repeats]

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "display/canvas.h"
#include "display/plot.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double best_of(int repeats, F work) {
  double best = 1e9;
  for (int i = 0; i < repeats; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 8192;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;

  // A relief-like ramp with a hole of zeros, so that skipped cells are part of the work.
  rillview::FloatGrid grid;
  if (!grid.resize(n, n)) return 1;
  for (int c = 1; c <= n; ++c)
    for (int r = 1; r <= n; ++r) grid(c, r) = (c > n / 4 && c < n / 2) ? 0.0f : float(c + r);
  rillview::PlotRules rules;
  rules.raster_min = 2;
  rules.raster_max = 2.0 * n;
  rillview::setPlotScale(rules);
  const rillview::Palette palette = rillview::buildPalette();

  rillview::Canvas canvas(QSize(n + 1, n + 1), Qt::black);
  int rows_yielded = 0;
  const double plot = best_of(repeats, [&] {
    rows_yielded = 0;
    rillview::plotRaster(canvas, grid, n, n, palette, rules, 1, [&](int) {
      QCoreApplication::processEvents();
      ++rows_yielded;
      return true;
    });
  });

  QImage image(n + 1, n + 1, QImage::Format_RGB32);
  const double fill = best_of(repeats, [&] { image.fill(qRgb(1, 2, 3)); });
  const double loop = best_of(repeats, [&] {
    for (int y = 0; y <= n; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x <= n; ++x) line[x] = qRgb(x & 255, y & 255, 7);
    }
  });

  std::printf("raster %d x %d, magnification 1, %d rows yielded\n", n, n, rows_yielded);
  std::printf("plotRaster:          %.3f s\n", plot);
  std::printf("QImage::fill:        %.3f s  (plot / fill  = %.1f)\n", fill, plot / fill);
  std::printf("pixel loop on QImage: %.3f s  (plot / loop = %.1f)\n", loop, plot / loop);
  return 0;
}

// The main form's plot command, its option frames, the magnification and the colour bar.

#include <algorithm>
#include <cmath>

#include "display/plot.h"
#include "display/raster_legend.h"
#include "forms/main_form.h"
#include "raster/numbers.h"
#include "raster/paths.h"
#include "toolkit/events.h"

namespace rillview {

namespace {

const QString kCaptionPlot = "&Plot";
const QString kCaptionQuitRead = "&Quit Read";
const QString kCaptionQuitPlot = "&Quit Plot";
constexpr double kBorderRange = 2;    // a border-only plot maps 0..2 onto the ramp
constexpr double kBorderScale = 127;  // 254 / kBorderRange
constexpr double kMagnifyFit = 1.25;  // the suggestion lets the raster pass the viewport by 25 %

QString numberText(double v) {
  return QString::fromStdString(shortest_text(static_cast<float>(v)));
}

// True when the plot draws nothing but black (and leaves the rest as it is): a boundary of all
// points, a subwatershed border, or a network in a palette entry that is black. On the canvas's
// black background it would show nothing.
bool drawsOnlyBlack(const PlotRules& rules, const Palette& palette) {
  if (rules.raster_min == 1 && rules.raster_max == 1 && rules.border_mode == 0) return true;
  if (rules.subwatershed == SubwatershedColours::border_only) return true;
  if (rules.net_colour) {
    const double k = std::nearbyint(*rules.net_colour);
    return !(k >= 0 && k < kPaletteSize) || palette.color(static_cast<int>(k)) == QColor(Qt::black);
  }
  return false;
}

// True when the pixels 1..width across and 1..height down show only the background colour.
bool blankUnder(const Canvas& canvas, int width, int height) {
  const QImage& image = canvas.storedImage();
  const QRgb back = canvas.backColor().rgb();
  const int w = std::min(width + 1, image.width());
  const int h = std::min(height + 1, image.height());
  for (int y = 1; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 1; x < w; ++x) {
      if ((line[x] | 0xff000000u) != (back | 0xff000000u)) return false;
    }
  }
  return true;
}

}  // namespace

int suggestedMagnification(int num_cols, int num_rows, double plot_width, double plot_height) {
  if (num_cols < 1 || num_rows < 1 || !(plot_width > 0) || !(plot_height > 0)) return 1;
  int m = 1;
  while (m * num_cols / plot_width < kMagnifyFit) ++m;
  if (m * num_cols / plot_width > kMagnifyFit) --m;
  m = std::max(m, 1);
  while (m > 1 && m * num_rows / plot_height > kMagnifyFit) --m;
  return m;
}

void MainForm::picBar_MouseDown(Qt::MouseButton, double x, double) {
  state_.color_index = x;
}

void MainForm::chkMagnify_Click() {
  if (chkMagnify->value() == CheckBox::Checked) {
    const RasterState& r = state_.raster;
    const int m =
        suggestedMagnification(r.num_cols, r.num_rows, state_.plot_width, state_.plot_height);
    const QString answer =
        prompter_.input("Enter Magnification Factor. Suggested = " + QString::number(m),
                        "Magnification Factor", QString::number(m));
    // An empty, non-numeric or below-1 answer keeps the factor.
    const auto typed = parse_number(trim_blanks(answer.toStdString()));
    if (typed && *typed >= 1) {
      const double factor = std::nearbyint(*typed);
      const double width = std::max(state_.plot_width, factor * r.num_cols);
      const double height = std::max(state_.plot_height, factor * r.num_rows);
      if (!canvasFits(width, height)) {
        warn(QString("Error --- A Magnification of %1 needs a picture of %2 x %3 pixels, more "
                     "than can be held!")
                 .arg(numberText(factor), numberText(width), numberText(height)));
        chkMagnify->setValue(CheckBox::Unchecked);
        return;
      }
      state_.magnify = static_cast<std::int16_t>(factor);
    }
    chkMagnify->setValue(CheckBox::Unchecked);
    state_.plot_width =
        std::max(state_.plot_width, static_cast<double>(state_.magnify) * r.num_cols);
    state_.plot_height =
        std::max(state_.plot_height, static_cast<double>(state_.magnify) * r.num_rows);
    setCanvasSize(static_cast<int>(state_.plot_width), static_cast<int>(state_.plot_height));
  }
  chkMagnify->setText("Magnify = " + QString::number(state_.magnify));
}

bool MainForm::isWorkFile(const QString& name, const char* file) const {
  return equals_nocase(name.toStdString(), state_.raster.work_dir + file);
}

void MainForm::cmdPlot_Click() {
  if (cmdPlot->text() != kCaptionPlot) {
    cancelPlot();
    return;
  }
  RasterState& r = state_.raster;
  r.cancel_requested = false;
  setBusyCursor(true);
  cmdPlot->setText(kCaptionQuitRead);
  r.raster_valid = false;
  state_.legend_shown = false;  // the read replaces the values the legend describes
  lblMapXY->clear();
  // The name is compared without regard to case and opened as typed.
  const QString name = txtFilename->text();
  readRaster(name);
  if (r.raster_valid) {
    drawRaster(name);
    setBusyCursor(false);
  }
  beep();
  cmdPlot->setText(kCaptionPlot);
  setBusyCursor(false);
}

void MainForm::cancelPlot() {
  state_.raster.cancel_requested = true;
  beep();
  warn("Reading/Plotting Cancelled!");
  beep();
  cmdPlot->setText(kCaptionPlot);
  setBusyCursor(false);
}

void MainForm::askInFrame(QGroupBox* frame) {
  setBusyCursor(false);
  frame->show();
  frame->raise();
  // Closing the window hides the frame as well, so the wait always ends.
  while (frame->isVisible()) waitEvents();
  setBusyCursor(true);
}

void MainForm::cmdNetOK_Click() {
  fraNetwOpt->hide();
}

void MainForm::cmdBorderOK_Click() {
  fraBorderOpt->hide();
}

void MainForm::cmdSubOK_Click() {
  fraSubOpt->hide();
}

void MainForm::drawRaster(const QString& name) {
  const RasterState& r = state_.raster;
  cmdPlot->setText(kCaptionQuitPlot);
  setBusyCursor(true);
  if (!isWorkFile(name, "flovec.out") && !isWorkFile(name, "flovec.dat"))
    chkContrib->setValue(CheckBox::Unchecked);
  state_.current_picture = "picTemp";
  state_.results_shown = false;  // the read-out returns to the raster

  PlotRules rules;
  rules.raster_min = r.raster_min;
  rules.raster_max = r.raster_max;
  setPlotScale(rules);
  txtMinVal->setText(numberText(r.raster_min));
  txtMaxVal->setText(numberText(r.raster_max));

  if (isWorkFile(name, "netw.out") || isWorkFile(name, "netw.dat")) {
    askInFrame(fraNetwOpt);
    if (optNetColor->value()) rules.net_colour = state_.color_index;
  }
  rules.border_mode = 0;
  const bool boundary = isWorkFile(name, "bound.out") || isWorkFile(name, "bound.dat");
  if (boundary) {
    askInFrame(fraBorderOpt);
    if (optPlotBorder->value()) {
      rules.border_mode = 1;
      rules.range = kBorderRange;
      rules.scale = kBorderScale;
    }
  }
  const bool subwatershed = isWorkFile(name, "subwta.out") || isWorkFile(name, "subwta.dat");
  if (subwatershed) {
    askInFrame(fraSubOpt);
    if (optSubPlotBorder->value()) {
      rules.border_mode = 1;
      rules.range = kBorderRange;
      rules.scale = kBorderScale;
    }
  }
  rules.boundary_border = boundary && optPlotBorder->value();
  rules.subwatershed_border = subwatershed && optSubPlotBorder->value();
  // Any subwatershed raster, in whatever directory, takes the subwatershed colours.
  const std::string plain = name.toStdString();
  if (ends_with_nocase(plain, "subwta.out") || ends_with_nocase(plain, "subwta.dat")) {
    rules.subwatershed = optSubPlotBorder->value() ? SubwatershedColours::border_only
                         : optSubPlotComb->value() ? SubwatershedColours::combined
                                                   : SubwatershedColours::separate;
  }
  rules.cell_numbers = isWorkFile(name, "cell.out");
  const RasterKind kind = rasterKindOf(plain);
  rules.log_scale = kind == RasterKind::upslope_area && chkLogArea->value() == CheckBox::Checked;
  FloatGrid shade;
  if (kind == RasterKind::relief && chkHillshade->value() == CheckBox::Checked &&
      reliefShade(name, shade))
    rules.shade = &shade;

  // A black drawing on the empty black canvas gets a white ground under the raster, so it shows;
  // over an earlier plot it lies on that plot as always.
  Canvas& canvas = picTemp->canvas();
  const int extent_x = state_.magnify * r.num_cols, extent_y = state_.magnify * r.num_rows;
  if (drawsOnlyBlack(rules, state_.palette) && blankUnder(canvas, extent_x, extent_y)) {
    const bool persistent = canvas.persistent();
    canvas.setPersistent(true);
    canvas.box(1, 1, extent_x, extent_y, Qt::white);
    canvas.setPersistent(persistent);
  }

  const PlotResult result = plotRaster(canvas, r.value_grid, r.num_rows, r.num_cols, state_.palette,
                                       rules, state_.magnify, [this](int row) {
                                         txtMouseY->setText(QString::number(row));
                                         yieldEvents();
                                         // A cancel meanwhile has put the caption back.
                                         return cmdPlot->text() != kCaptionPlot;
                                       });
  state_.color_index = result.color_index;
  showRasterLegend(name, rules, rules.shade != nullptr);
  setBusyCursor(false);
}

}  // namespace rillview

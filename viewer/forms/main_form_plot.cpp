// The main form's plot command, its option frames, the magnification and the colour bar.

#include <QKeyEvent>
#include <algorithm>
#include <cmath>
#include <optional>

#include "display/plot.h"
#include "display/raster_legend.h"
#include "forms/main_form.h"
#include "raster/magnification.h"
#include "raster/numbers.h"
#include "raster/paths.h"
#include "toolkit/events.h"

namespace rillview {

namespace {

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

QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

void MainForm::picBar_MouseDown(Qt::MouseButton, double x, double) {
  state_.color_index = x;
  state_.trace_colour = x;  // the trace shades in the colour picked here
}

void MainForm::chkMagnify_Click() {
  if (chkMagnify->value() == CheckBox::Checked) {
    const RasterState& r = state_.raster;
    const int m =
        suggestedMagnification(r.num_cols, r.num_rows, state_.plot_width, state_.plot_height);
    const QString answer =
        prompter_.input("Enter Magnification Factor. Suggested = " + QString::number(m),
                        "Magnification Factor", QString::number(m));
    // An empty answer (Cancel) keeps the factor; "Fit" fits the raster to the viewport.
    const std::string typed(trim_blanks(answer.toStdString()));
    std::optional<double> factor;
    if (equals_nocase(typed, "fit")) {
      factor = fit_magnification(r.num_cols, r.num_rows, picPlot->width(), picPlot->height());
    } else if (!typed.empty()) {
      factor = parse_magnification(typed);
      if (!factor) {
        warn("Error --- " + answer.trimmed() +
             " is no Magnification Factor! Enter a whole number of 1 or more, 1/2, 1/4, ... or "
             "Fit.");
      }
    }
    if (factor) applyMagnification(*factor, viewportCentre());
    chkMagnify->setValue(CheckBox::Unchecked);
  }
  chkMagnify->setText("Magnify = " + qs(magnification_text(state_.magnify)));
}

QPointF MainForm::viewportCentre() const {
  return {picPlot->width() / 2.0, picPlot->height() / 2.0};
}

bool MainForm::applyMagnification(double factor, QPointF anchor) {
  const RasterState& r = state_.raster;
  const int view_w = std::max(picPlot->width(), 1), view_h = std::max(picPlot->height(), 1);
  // Pixels are numbered from 1 as the plot draws them, so the last raster needs one more. The
  // canvas fills at least the viewport as the window is laid out now.
  const double width = std::max<double>(view_w, rasters_extent(r.num_cols, factor) + 1.0);
  const double height = std::max<double>(view_h, rasters_extent(r.num_rows, factor) + 1.0);
  if (!canvasFits(width, height)) {
    warn(QString("Error --- A Magnification of %1 needs a picture of %2 x %3 pixels, more "
                 "than can be held!")
             .arg(qs(magnification_text(factor)), numberText(width), numberText(height)));
    return false;
  }
  // The canvas point under the anchor, in rasters, before the change.
  const double old_scale = state_.magnify >= 1 ? pixels_per_raster(state_.magnify)
                                               : 1.0 / rasters_per_pixel(state_.magnify);
  const double new_scale =
      factor >= 1 ? pixels_per_raster(factor) : 1.0 / rasters_per_pixel(factor);
  double ux = (hsbScrollLR->value() + anchor.x()) / old_scale;
  double uy = (vsbScrollTB->value() + anchor.y()) / old_scale;
  // Near the canvas's edge the scroll bars cannot put that point under the anchor; a following
  // step at the same place, with nothing scrolled meanwhile, keeps the point the first step meant,
  // so that zooming in on the far side of a zoomed-out raster does not drift away from it.
  const ZoomAnchor here{anchor, hsbScrollLR->value(), vsbScrollTB->value(), state_.magnify, {}};
  if (zoom_anchor_ && zoom_anchor_->continues(here)) {
    ux = zoom_anchor_->rasters.x();
    uy = zoom_anchor_->rasters.y();
  }
  state_.magnify = factor;
  // The canvas takes the raster's size at the new factor, also when that is smaller: a picture
  // left at an earlier, larger factor would show an empty corner.
  state_.plot_width = width;
  state_.plot_height = height;
  picTemp->resize(static_cast<int>(width), static_cast<int>(height));
  if (state_.current_picture == Picture::temp) {
    hsbScrollLR->setMaximum(std::max(0, static_cast<int>(width) - view_w));
    vsbScrollTB->setMaximum(std::max(0, static_cast<int>(height) - view_h));
    hsbScrollLR->setValue(static_cast<int>(std::lround(ux * new_scale - anchor.x())));
    vsbScrollTB->setValue(static_cast<int>(std::lround(uy * new_scale - anchor.y())));
    hsbScrollLR_Change();
    vsbScrollTB_Change();
  }
  zoom_anchor_ = ZoomAnchor{anchor, hsbScrollLR->value(), vsbScrollTB->value(), factor, {ux, uy}};
  redrawShown();
  chkMagnify->setText("Magnify = " + qs(magnification_text(state_.magnify)));
  return true;
}

// A black drawing on the empty black canvas gets a white ground under the raster, so it shows;
// over an earlier plot it lies on that plot as always.
void MainForm::groundBlackPlot(Canvas& canvas, const PlotRules& rules) {
  const RasterState& r = state_.raster;
  const int extent_x = rasters_extent(r.num_cols, state_.magnify);
  const int extent_y = rasters_extent(r.num_rows, state_.magnify);
  if (!drawsOnlyBlack(rules, state_.palette) || !blankUnder(canvas, extent_x, extent_y)) return;
  const bool persistent = canvas.persistent();
  canvas.setPersistent(true);
  canvas.box(1, 1, extent_x, extent_y, Qt::white);
  canvas.setPersistent(persistent);
}

void MainForm::redrawShown() {
  if (!raster_shown_ && !trace_shown_) return;
  const RasterState& r = state_.raster;
  Canvas& canvas = picTemp->canvas();
  const bool persistent = canvas.persistent();
  canvas.setPersistent(true);
  canvas.clear();
  canvas.setPersistent(persistent);
  if (raster_shown_) {
    groundBlackPlot(canvas, shown_rules_);
    plotRaster(canvas, r.value_grid, r.num_rows, r.num_cols, state_.palette, shown_rules_,
               state_.magnify);
  }
  if (trace_shown_) canvas.fillRasters(state_.trace_queue, state_.magnify, shown_trace_colour_);
}

void MainForm::picTemp_Wheel(QPointF pos, int steps) {
  if (tracing_ || cmdPlot->text() != kCaptionPlot) return;  // not while a command draws
  double factor = state_.magnify;
  for (int i = 0; i < std::abs(steps); ++i) factor = magnification_step(factor, steps > 0);
  if (factor == state_.magnify) return;
  applyMagnification(factor, pos + picTemp->pos());
}

void MainForm::picTemp_Drag(QPoint delta) {
  hsbScrollLR->setValue(hsbScrollLR->value() - delta.x());
  vsbScrollTB->setValue(vsbScrollTB->value() - delta.y());
}

void MainForm::keyPressEvent(QKeyEvent* e) {
  const bool in = e->key() == Qt::Key_Plus || e->key() == Qt::Key_Equal;
  const bool out = e->key() == Qt::Key_Minus || e->key() == Qt::Key_Underscore;
  if ((!in && !out) || tracing_ || cmdPlot->text() != kCaptionPlot) {
    QWidget::keyPressEvent(e);
    return;
  }
  applyMagnification(magnification_step(state_.magnify, in), viewportCentre());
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

void MainForm::askInFrame(QGroupBox* frame, QPushButton* ok) {
  setBusyCursor(false);
  frame->show();
  frame->raise();
  if (option_frames_answered_) ok->click();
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
  state_.current_picture = Picture::temp;
  state_.results_shown = false;  // the read-out returns to the raster

  txtMinVal->setText(numberText(r.raster_min));
  txtMaxVal->setText(numberText(r.raster_max));

  const std::string plain = name.toStdString();
  switch (plotFrameFor(plain, r.work_dir)) {
    case PlotFrame::network:
      askInFrame(fraNetwOpt, cmdNetOK);
      break;
    case PlotFrame::boundary:
      askInFrame(fraBorderOpt, cmdBorderOK);
      break;
    case PlotFrame::subwatershed:
      askInFrame(fraSubOpt, cmdSubOK);
      break;
    case PlotFrame::none:
      break;
  }
  // Read once the frame is closed: a colour may have been picked on the bar meanwhile.
  const PlotChoices choices{optNetColor->value(), optPlotBorder->value(), optSubPlotBorder->value(),
                            optSubPlotComb->value(), chkLogArea->value() == CheckBox::Checked};
  PlotRules rules =
      plotRulesFor(plain, r.work_dir, r.raster_min, r.raster_max, choices, state_.color_index);
  // The shade lives with the form: a zoom draws the shown plot again from its rules.
  shown_shade_ = FloatGrid();
  if (rasterKindOf(plain) == RasterKind::relief && chkHillshade->value() == CheckBox::Checked &&
      reliefShade(name, shown_shade_))
    rules.shade = &shown_shade_;

  Canvas& canvas = picTemp->canvas();
  groundBlackPlot(canvas, rules);

  shown_rules_ = rules;
  raster_shown_ = true;
  trace_shown_ = false;  // the plot lies over it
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

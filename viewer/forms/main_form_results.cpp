// Results on the map: Plot Results opens a results GeoTIFF, offers its bands, a colour scale and a
// drawing over the relief, and draws the chosen band with its legend; the pointer read-out then
// shows the band's value with its unit.

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "forms/form_style.h"
#include "forms/main_form.h"
#include "raster/numbers.h"
#include "toolkit/events.h"

namespace rillview {

namespace {

constexpr double kOverOpacity = 0.5;  // results over the relief let it show through by half
constexpr int kLegendMargin = 8;      // pixels between the map and its legend

QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

void MainForm::buildResultsFrame() {
  fraResults = makeFrame(page_, "fraResults", "Plot Results:", QRect(100, 90, 480, 178));
  lblResultsFile = makeLabel(fraResults, "lblResultsFile", "", QRect(10, 22, 460, 20));
  lblBand = makeLabel(fraResults, "lblBand", "Band:", QRect(10, 50, 60, 22));
  cboBand = new QComboBox(fraResults);
  cboBand->setObjectName("cboBand");
  cboBand->setGeometry(70, 50, 300, 22);
  lblScale = makeLabel(fraResults, "lblScale", "Scale:", QRect(10, 80, 60, 22));
  optScaleLinear = makeOption(fraResults, "optScaleLinear", "Linear", QRect(70, 80, 90, 22));
  optScaleLog = makeOption(fraResults, "optScaleLog", "Log", QRect(160, 80, 90, 22));
  optScaleQuantile =
      makeOption(fraResults, "optScaleQuantile", "Quantile", QRect(250, 80, 110, 22));
  optScaleLinear->setChecked(true);
  chkResultsOver = makeCheckBox(fraResults, "chkResultsOver", "Transparent over relief (50 %)",
                                QRect(10, 108, 300, 22));
  cmdResultsOK = makeButton(fraResults, "cmdResultsOK", "&OK", QRect(300, 140, 80, 28));
  cmdResultsCancel = makeButton(fraResults, "cmdResultsCancel", "Ca&ncel", QRect(390, 140, 80, 28));
  fraResults->hide();
}

void MainForm::cmdResults_Click() {
  if (drawing_results_) return;
  const QString start = results_path_.isEmpty() ? qs(state_.raster.work_dir)
                                                : QFileInfo(results_path_).absolutePath();
  const QString path = prompter_.openFile("Plot Results", start,
                                          "GeoTIFF (*.tif *.tiff *.TIF *.TIFF);;All files (*)");
  if (path.isEmpty()) return;
  setBusyCursor(true);
  const ResultFile file =
      read_result_bands(path.toStdString(), state_.raster.num_rows, state_.raster.num_cols);
  setBusyCursor(false);
  if (!file.ok) {
    beep();
    warn(qs(file.message));
    return;
  }
  // The band chosen before stays chosen when the new file has it too.
  const QString previous = cboBand->currentText();
  cboBand->clear();
  for (const ResultBandInfo& b : file.bands) {
    const QString name = qs(b.name);
    cboBand->addItem(b.unit.empty() ? name : name + " (" + qs(b.unit) + ")", name);
  }
  const int keep = cboBand->findData(previous.section(" (", 0, 0));
  cboBand->setCurrentIndex(std::max(keep, 0));
  results_path_ = path;
  lblResultsFile->setText(QDir::toNativeSeparators(path));
  fraResults->show();
  fraResults->raise();
}

void MainForm::cmdResultsCancel_Click() {
  fraResults->hide();
}

void MainForm::cmdResultsOK_Click() {
  if (drawing_results_) return;
  fraResults->hide();
  const QString name = cboBand->currentData().toString();
  setBusyCursor(true);
  ResultBand band = read_result_band(results_path_.toStdString(), name.toStdString(),
                                     state_.raster.num_rows, state_.raster.num_cols);
  setBusyCursor(false);
  if (!band.ok) {
    beep();
    warn(qs(band.message));
    return;
  }
  drawResults(std::move(band));
}

bool MainForm::drawResults(ResultBand band) {
  const ColourScaleKind kind = optScaleLog->value()        ? ColourScaleKind::log
                               : optScaleQuantile->value() ? ColourScaleKind::quantile
                                                           : ColourScaleKind::linear;
  const int rows = state_.raster.num_rows, cols = state_.raster.num_cols;
  ColourScale scale = makeColourScale(kind, band.values, rows, cols);
  if (scale.values == 0) {
    beep();
    warn(qs("Error --- " + band.file + " has no values in band " + band.info.name + "!"));
    return false;
  }
  state_.current_picture = Picture::temp;
  raster_shown_ = false;  // a zoom draws no results again
  trace_shown_ = false;
  const double opacity = chkResultsOver->value() == CheckBox::Checked ? kOverOpacity : 1;
  const double m = state_.magnify;
  Canvas& canvas = picTemp->canvas();
  setBusyCursor(true);
  drawing_results_ = true;
  // Drawn from this band, not the state's: a handler run during a yield may replace that.
  plotBand(canvas, band.values, rows, cols, scale, m, opacity, [this](int row) {
    txtMouseY->setText(QString::number(row));
    yieldEvents();
    return true;
  });
  drawing_results_ = false;
  // Beside the map when the canvas has room for it there, else in the canvas's top right corner.
  LegendText legend{qs(band.info.name), qs(band.info.unit), opacity};
  const int map_right = rasters_extent(cols, m);
  const QRect need = legendRect(scale, legend, QPoint(0, 0));
  const bool beside = map_right + kLegendMargin + need.width() + kLegendMargin <= canvas.width();
  const int right =
      beside ? map_right + kLegendMargin + need.width() : canvas.width() - kLegendMargin;
  drawLegend(canvas, scale, legend, QPoint(right, kLegendMargin));
  picTemp->refresh();
  if (scale.empty()) {
    txtMinVal->setText("Minimum");
    txtMaxVal->setText("Maximum");
  } else {
    txtMinVal->setText(qs(shortest_text(static_cast<float>(scale.lo))));
    txtMaxVal->setText(qs(shortest_text(static_cast<float>(scale.hi))));
  }
  state_.results = std::move(band);
  state_.results_scale = std::move(scale);
  state_.results_shown = true;
  setBusyCursor(false);
  beep();
  return true;
}

}  // namespace rillview

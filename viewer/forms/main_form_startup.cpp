// The main form's start-up, the change of working directory and the row and
// column edits: everything that loads or re-sizes a project.

#include <QDir>
#include <algorithm>
#include <cmath>
#include <new>

#include "display/arrow_shape.h"
#include "forms/file_selection.h"
#include "forms/main_form.h"
#include "raster/georeference.h"
#include "raster/messages.h"
#include "raster/numbers.h"
#include "raster/paths.h"
#include "raster/project_files.h"
#include "raster/readgrid.h"
#include "toolkit/events.h"

namespace rillview {

namespace {

constexpr std::int16_t kMaxCount = 32767;  // row and column counts are 16-bit
constexpr int kBarSteps = 256;             // palette entries shown on the colour bar
// The bar's user scale runs from 1 to 257 across (one unit per entry) and 0 to 16 down.
constexpr double kBarScaleLeft = 1, kBarScaleWidth = kBarSteps, kBarScaleHeight = 16;

QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

// Puts a project that was read whole into the form and the shared state.
void MainForm::applyProject(ProjectRead& project) {
  RasterState& r = state_.raster;
  txtRows->setText(qs(project.control.rows_text));
  txtCols->setText(qs(project.control.cols_text));
  txtTorvameter->setText(qs(project.control.resolution_text));
  // Rasters per cell side as typed, rounded to the nearest whole number (halves to even).
  // A number beyond a 16-bit count is held at the nearest one it can take.
  const double typed_per_cell = std::nearbyint(leading_number(txtTorvapix->text().toStdString()));
  state_.pixels_per_cell =
      static_cast<std::int16_t>(std::clamp<double>(typed_per_cell, -kMaxCount - 1, kMaxCount));
  // A project that records its own cell size is checked against that size, not the box's.
  if (project.stamp.pixels_per_cell)
    state_.pixels_per_cell = static_cast<std::int16_t>(*project.stamp.pixels_per_cell);
  state_.raster_size_text =
      project_raster_size(project.control, project.stamp, txtDEMSize->text().toStdString());
  state_.grid_mode = 0;
  txtTorvapix->setText("1");
  chkAmorph->setValue(CheckBox::Checked);
  cmdTorva->setEnabled(false);

  r.num_rows = static_cast<std::int16_t>(project.control.rows);
  r.num_cols = static_cast<std::int16_t>(project.control.cols);
  r.padded_cols = padded_columns(r.num_cols);
  r.value_grid = std::move(project.value_grid);
  r.flow_grid = std::move(project.flow_grid);
  state_.grid_start_row = project.origin.row;
  state_.grid_start_col = project.origin.col;
  state_.georef = read_georeference(r.work_dir);
  state_.legend_shown = false;
  // A trace of the project left behind is no area of this one.
  state_.trace_queue.clear();
  cmdSaveShade->setEnabled(false);
}

void MainForm::Form_Load() {
  RasterState& r = state_.raster;
  fillFilterBox(*cboBox2, mainFileFilters());
  filBox2->setPattern(selectedPattern(*cboBox2, mainFileFilters()));
  dirBox2->setPath(qs(r.work_dir));
  txtWrkDir->setText(qs(r.work_dir));
  state_.current_picture = Picture::temp;
  state_.magnify = 1;
  r.cancel_requested = false;

  ProjectRead project;
  std::string failed_path;
  if (!readProject(r.work_dir, project, failed_path)) {
    r.control_path = failed_path;
    warn("Error --- " + qs(failed_path) + " not found!");
    state_.load_failed = 1;
    return;
  }
  r.control_path = r.work_dir + "flowgraf.rpt";
  applyProject(project);

  state_.palette = buildPalette();
  fillColourBar();
  // Scroll ranges from the design sizes of the canvas and its viewport.
  hsbScrollLR->setMaximum(std::max(0, picTemp->width() - picPlot->width()));
  vsbScrollTB->setMaximum(std::max(0, picTemp->height() - picPlot->height()));
  arrowShape();

  readRaster(qs(r.work_dir) + "flovec.dat");

  layOutForScreen();
  const MainLayout L = mainLayoutFor(state_.screen_class);
  state_.plot_width = L.plot_width;
  state_.plot_height = L.plot_height;
  setCanvasSize(std::max<int>(L.plot_width, r.num_cols), std::max<int>(L.plot_height, r.num_rows));
  state_.saved_width = state_.plot_width;
  state_.saved_height = state_.plot_height;
  state_.load_failed = 0;
}

bool MainForm::setCanvasSize(int width, int height) {
  if (!canvasFits(width, height)) return false;
  picTemp->resize(width, height);
  // The canvas can always be scrolled to its far edges.
  hsbScrollLR->setMaximum(std::max(hsbScrollLR->maximum(), width - picPlot->width()));
  vsbScrollTB->setMaximum(std::max(vsbScrollTB->maximum(), height - picPlot->height()));
  return true;
}

void MainForm::fillColourBar() {
  Canvas& bar = picBar->canvas();
  bar.setScale(kBarScaleLeft, 0, kBarScaleWidth, kBarScaleHeight);
  for (int i = 1; i <= kBarSteps; ++i)
    bar.box(i, 0, i + 1 - 1e-6, kBarScaleHeight - 1e-6, state_.palette.color(i));
}

bool MainForm::readRaster(const QString& file_name) {
  raster_shown_ = false;  // value_grid no longer holds the plotted raster
  setBusyCursor(true);
  ReadGridOutcome outcome;
  try {
    outcome = readgrid(state_.raster, file_name.toStdString(), [this](int row) {
      txtMouseY->setText(QString::number(row));
      yieldEvents();
      return true;
    });
  } catch (const std::bad_alloc&) {
    // The read's own buffers could not be had: no raster, as after any failed read.
    state_.raster.raster_valid = false;
    state_.raster.cancel_requested = false;
    setBusyCursor(false);
    beep();
    warn("Error --- Not enough memory to read " + file_name + "!");
    return false;
  }
  setBusyCursor(false);
  if (outcome.status == ReadGridStatus::failed) {
    beep();
    // The fixed text says what went wrong; the next line says with which file.
    warn(outcome.message == kMsgBadRaster ? qs(outcome.message) + "\n" + file_name
                                          : qs(outcome.message));
  }
  return outcome.ok();
}

void MainForm::chkWrkDir_Click() {
  if (chkWrkDir->value() != CheckBox::Checked) return;
  RasterState& r = state_.raster;
  const QString previous = txtWrkDir->text();
  r.work_dir = work_dir_from_text(dirBox2->path().trimmed().toStdString());
  txtWrkDir->setText(qs(r.work_dir));

  if (qs(r.work_dir) == previous) {
    warn("Information --- User Selected Directory is the Current Working Directory!");
  } else {
    ProjectRead project;
    std::string failed_path;
    if (!readProject(r.work_dir, project, failed_path)) {
      warn("Error --- Invalid Path\\Filename or Karvencnt.Inp not found!");
      r.work_dir = previous.toStdString();
      txtWrkDir->setText(previous);
    } else {
      r.control_path = r.work_dir + "flowgraf.rpt";
      applyProject(project);
      readRaster(qs(r.work_dir) + "flovec.dat");
    }
  }
  chkWrkDir->setValue(CheckBox::Unchecked);
}

// A count typed in txtRows or txtCols, when a 16-bit count can hold it.
static bool typedCount(const TextBox& box, std::int16_t& count) {
  long long v = leading_integer(box.text().toStdString());
  if (v < -kMaxCount - 1 || v > kMaxCount) return false;
  count = static_cast<std::int16_t>(v);
  return true;
}

void MainForm::txtRows_LostFocus() {
  RasterState& r = state_.raster;
  if (!typedCount(*txtRows, r.num_rows)) {
    warn("Error --- Number of Rows must not exceed 32767!");
    txtRows->setText(QString::number(r.num_rows));
    return;
  }
  resize_value_grid(r);
}

void MainForm::txtCols_LostFocus() {
  RasterState& r = state_.raster;
  if (!typedCount(*txtCols, r.num_cols)) {
    warn("Error --- Number of Columns must not exceed 32767!");
    txtCols->setText(QString::number(r.num_cols));
    return;
  }
  r.padded_cols = padded_columns(r.num_cols);
  resize_value_grid(r);
}

void MainForm::cmdExit_Click() {
  end_program_();
}

}  // namespace rillview

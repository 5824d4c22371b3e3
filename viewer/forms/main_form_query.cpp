// A press on the plot: the position read-out, the mode check boxes and the click dispatcher with
// the contributing-area trace, its shading, its area and the offer to save it as a subset.

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>

#include "forms/main_form.h"
#include "grid/grid_geometry.h"
#include "grid/subarea.h"
#include "query/boundary_subset.h"
#include "query/click.h"
#include "query/contributing_area.h"
#include "query/network_codes.h"
#include "raster/numbers.h"
#include "toolkit/events.h"

namespace rillview {

namespace {

QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

void MainForm::chkAmorph_Click() {
  const bool on = chkAmorph->value() == CheckBox::Checked;
  state_.grid_mode = on ? 0 : 1;
  if (on) {
    if (chkContrib->value() == CheckBox::Checked) chkShading->setEnabled(true);
    chkContrib->setText("Local Area (h) = 0");
  } else {
    chkShading->setEnabled(false);
    chkContrib->setText("Contributing Area (h) = 0");
  }
  for (QWidget* w : {static_cast<QWidget*>(cmdTorva), static_cast<QWidget*>(txtTorvaX),
                     static_cast<QWidget*>(txtTorvaY)})
    w->setEnabled(!on);
}

void MainForm::chkContrib_Click() {
  if (chkContrib->value() == CheckBox::Checked) {
    if (chkAmorph->value() == CheckBox::Checked) chkShading->setEnabled(true);
  } else {
    chkShading->setEnabled(false);
  }
}

void MainForm::chkCSAMSCL_Click() {
  if (chkCSAMSCL->value() != CheckBox::Checked) return;
  for (;;) {
    const QString answer = prompter_.input(kNewCodePrompt, kNewCodeTitle, kNewCodeDefault);
    const NewCode code = parse_new_code(answer.toStdString());
    if (code.answer == NewCodeAnswer::ask_again) continue;
    if (code.answer == NewCodeAnswer::cancelled) {
      beep();
      warn(kMsgActionCancelled);
      chkCSAMSCL->setValue(CheckBox::Unchecked);
      return;
    }
    state_.raster.new_code = code.code;
    break;
  }
  chkAmorph->setValue(CheckBox::Checked);
  chkContrib->setValue(CheckBox::Checked);
}

void MainForm::picTemp_MouseMove(Qt::MouseButtons, double x, double y) {
  const RasterState& r = state_.raster;
  const RasterCell at =
      readout_raster(static_cast<float>(x), static_cast<float>(y), state_.magnify);
  txtMouseX->setText(QString::number(at.col));
  txtMouseY->setText(QString::number(at.row));
  // The last raster row is never shown this way.
  if (at.col < r.padded_cols && at.row < r.num_rows && r.value_grid.contains(at.col, at.row))
    txtOut3->setText(qs(shortest_text(r.value_grid(at.col, at.row))));
  showMapReadout(at.col, at.row);
  // Over results the read-out gives the band's value, with its unit, of every raster.
  if (state_.results_shown) {
    const ResultBand& band = state_.results;
    if (at.col >= 1 && at.row >= 1 && at.col <= r.num_cols && at.row <= r.num_rows &&
        band.values.contains(at.col, at.row)) {
      const float v = band.values(at.col, at.row);
      txtOut3->setText(std::isnan(v)
                           ? QString("no data")
                           : qs(shortest_text(v)) +
                                 (band.info.unit.empty() ? "" : " " + qs(band.info.unit)));
    }
  }
  if (chkAmorph->value() == CheckBox::Checked) return;
  const GridOrigin origin{true, state_.grid_start_row, state_.grid_start_col};
  const auto pixels = rasters_per_side(txtTorvapix->text().toStdString());
  if (!pixels) return;  // the boxes keep the last cell while P is no positive number
  if (const auto cell = grid_cell_of_raster(at, origin, *pixels)) {
    txtTorvaX->setText(QString::number(cell->x));
    txtTorvaY->setText(QString::number(cell->y));
  }
}

void MainForm::picTemp_MouseDown(Qt::MouseButton, double x, double y) {
  pressRaster(press_raster(static_cast<float>(x), static_cast<float>(y), state_.magnify));
}

void MainForm::pressRaster(RasterCell start) {
  if (tracing_) return;  // a press while a long trace yields waits for its end
  setBusyCursor(true);
  const ClickModes modes{
      chkAmorph->value() == CheckBox::Checked, chkContrib->value() == CheckBox::Checked,
      chkShading->value() == CheckBox::Checked, chkCSAMSCL->value() == CheckBox::Checked,
      chkTorvaSelect->value() == CheckBox::Checked};
  const ClickPlan plan = plan_click(modes);
  bool found = true;
  if (plan.subarea_lookup) {
    const SubareaLookup subarea = lookup_subarea(state_.raster, start.col, start.row);
    if (subarea.ok) {
      state_.cur_chindex = subarea.chindex;
      state_.cur_chusr = subarea.chusr;
      state_.cur_chusc = subarea.chusc;
      start = {subarea.chdsc, subarea.chdsr};
    } else {
      for (const std::string& m : subarea.messages) prompter_.message(qs(m), Icon::None);
      found = false;
    }
  }
  if (found && plan.query != ClickQuery::none) {
    txtMouseX->setText(QString::number(start.col));
    txtMouseY->setText(QString::number(start.row));
    start = limit_to_raster(start, state_.raster.num_cols, state_.raster.num_rows);
    bool traced = true;
    switch (plan.query) {
      case ClickQuery::trace:
        traced = traceContributingArea(start.col, start.row, plan.write_codes);
        break;
      case ClickQuery::grid_cell_selection:
        gridCellSelection(start.col, start.row);
        break;
      case ClickQuery::grid_cell_information:
        gridCellInformation();
        break;
      case ClickQuery::none:
        break;
    }
    // A trace that could not run has no rectangle to draw.
    if (traced && plan.amorphplot) {
      const ShadeBounds& b = state_.shade;
      amorphplot(state_.cur_chindex, b.min_row, b.max_row, b.min_col, b.max_col);
    }
    if (traced && plan.subarea_information) showSubareaInformation();
  } else if (found && plan.subarea_information) {
    showSubareaInformation();
  }
  clickEndStep();
}

void MainForm::clickEndStep() {
  setBusyCursor(false);
  if (chkCSAMSCL->value() != CheckBox::Checked) return;
  const CodeWriteOutcome copied = copy_network_codes(state_.raster.work_dir);
  if (!copied.ok) warn(qs(copied.message));
  chkCSAMSCL->setValue(CheckBox::Unchecked);
}

bool MainForm::traceContributingArea(int col, int row, bool write_codes) {
  const bool amorphous = chkAmorph->value() == CheckBox::Checked;
  SubareaLimit limit{state_.cur_chindex, state_.cur_chusr, state_.cur_chusc,
                     state_.raster.work_dir + "subwta.out"};
  const int index = static_cast<int>(std::lround(std::clamp(state_.trace_colour, -1.0, 1000.0)));
  const QRgb colour = state_.palette.color(index).rgb();
  const double m = state_.magnify;
  Canvas& canvas = picTemp->canvas();
  // A long trace shows its area so far in the caption and can be stopped with the Plot button,
  // as a plot can; it yields a few times a second, so that a short one never does.
  constexpr qint64 kYieldMs = 50;
  const QString plot_caption = cmdPlot->text();
  const bool can_quit = plot_caption == kCaptionPlot;
  if (can_quit) cmdPlot->setText(kCaptionQuitTrace);
  const double resolution = leading_number(txtTorvameter->text().toStdString());
  const QString area_caption = chkContrib->text();
  QElapsedTimer since_yield;
  since_yield.start();
  std::int64_t found_so_far = 0;
  tracing_ = true;
  TraceResult trace = trace_contributing_area(
      state_.raster, col, row, amorphous ? &limit : nullptr,
      [&](std::span<const TraceEntry> found) {
        canvas.fillRasters(found, m, colour);  // one update of the picture per generation
        found_so_far += static_cast<std::int64_t>(found.size());
        if (since_yield.elapsed() < kYieldMs) return true;
        chkContrib->setText(
            qs(trace_area_caption(amorphous, trace_area_hectares(resolution, found_so_far))));
        yieldEvents();
        since_yield.restart();
        // A cancel meanwhile has put the caption back.
        return !can_quit || cmdPlot->text() != kCaptionPlot;
      });
  tracing_ = false;
  if (can_quit && cmdPlot->text() == kCaptionQuitTrace) cmdPlot->setText(plot_caption);
  if (trace.status == TraceStatus::stopped) {
    chkContrib->setText(area_caption);  // the area of a stopped trace is no area
    return false;
  }
  if (!trace.ok()) {
    beep();
    warn(qs(trace.message));
    return false;
  }
  state_.trace_queue = std::move(trace.queue);
  state_.shade = trace.bounds;
  trace_shown_ = true;
  shown_trace_colour_ = colour;
  if (write_codes) {
    const CodeWriteOutcome written = write_network_codes(state_.raster, state_.trace_queue);
    if (!written.ok) warn(qs(written.message));
  }
  // The offer to save stays on its button until the next trace, instead of a question that ends
  // every trace.
  cmdSaveShade->setEnabled(!state_.trace_queue.empty());
  const auto count = static_cast<std::int64_t>(state_.trace_queue.size());
  chkContrib->setText(qs(trace_area_caption(amorphous, trace_area_hectares(resolution, count))));
  return true;
}

void MainForm::cmdSaveShade_Click() {
  if (state_.trace_queue.empty()) return;
  const auto count = static_cast<std::int64_t>(state_.trace_queue.size());
  const QString name =
      prompter_.input(qs(save_shaded_area_prompt(count)), kSaveShadedAreaTitle, "");
  if (name.isEmpty()) return;
  // The subset widens its own copy: saving again gives the same rectangle.
  ShadeBounds bounds = state_.shade;
  const SubsetOutcome saved =
      save_new_boundary_file(state_.raster.work_dir, name.toStdString(), state_.trace_queue, bounds,
                             state_.raster_size_text);
  prompter_.message(qs(saved.message), saved.ok ? Icon::None : Icon::Warning);
}

}  // namespace rillview

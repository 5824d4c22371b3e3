// What a GIS user reads beside the picture: the legend of the last raster plot, the map
// coordinates and value of the raster under the pointer, and the hillshade laid under relief.

#include <cmath>

#include "display/hillshade.h"
#include "display/raster_legend.h"
#include "forms/form_style.h"
#include "forms/main_form.h"
#include "raster/numbers.h"
#include "raster/result_bands.h"

namespace rillview {

namespace {

QString coordinate(double v) {
  return QString::number(v, 'f', 1);
}

}  // namespace

void MainForm::showRasterLegend(const QString& name, const PlotRules& rules, bool hillshade) {
  const std::string file = name.toStdString();
  const double resolution = leading_number(txtTorvameter->text().toStdString());
  state_.legend =
      rasterLegend(rasterKindOf(file), file, rules, state_.palette, resolution, hillshade);
  state_.legend_shown = true;
  Canvas& canvas = picLegend->canvas();
  canvas.setBackColor(kFormBackground);
  drawRasterLegend(canvas, state_.legend);
  picLegend->refresh();
}

bool MainForm::reliefShade(const QString& name, FloatGrid& shade) {
  const RasterState& r = state_.raster;
  const double resolution = leading_number(txtTorvameter->text().toStdString());
  // relief.out holds whole metres once read; the GeoTIFF beside it keeps the fractions, which a
  // gentle slope needs not to fall into terraces.
  const std::string dir = name.toStdString().substr(0, name.toStdString().find_last_of('/') + 1);
  const std::string tif = dir + "relief.tif";
  const ResultFile file = read_result_bands(tif, r.num_rows, r.num_cols);
  if (file.ok && !file.bands.empty()) {
    const ResultBand band = read_result_band(tif, file.bands[0].name, r.num_rows, r.num_cols);
    if (band.ok) return hillshade(band.values, r.num_rows, r.num_cols, resolution, shade);
  }
  return hillshade(r.value_grid, r.num_rows, r.num_cols, resolution, shade);
}

void MainForm::showMapReadout(int col, int row) {
  const RasterState& r = state_.raster;
  if (col < 1 || row < 1 || col > r.num_cols || row > r.num_rows) {
    lblMapXY->clear();
    return;
  }
  QStringList lines;
  if (state_.georef.known) {
    const MapPoint p = raster_centre(state_.georef, col, row);
    lines << "X " + coordinate(p.x) << "Y " + coordinate(p.y);
  } else {
    lines << "no map coordinates"
          << "";
  }
  if (state_.legend_shown && r.value_grid.contains(col, row))
    lines << legendValueText(state_.legend, r.value_grid(col, row));
  lblMapXY->setText(lines.join('\n'));
}

}  // namespace rillview

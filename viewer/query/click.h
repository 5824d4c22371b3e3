#pragma once
// A press on the plot canvas: which raster it names and which query the mode check boxes select.

#include "raster/flow_direction.h"

namespace rillview {

// The raster under a press at canvas pixel (x, y): Int(X / magnify) + 1 and Int(Y / magnify) + 1
// in single precision. On the last pixel of a magnified raster it names the next one. Below
// magnification 1 it is the raster the pixel shows, the first of its block (at least 1).
RasterCell press_raster(float x, float y, double magnify);
// The raster the position read-out shows for (x, y): Int((X - 1) / magnify) + 1, negative as 0;
// below magnification 1 the raster the pixel shows.
RasterCell readout_raster(float x, float y, double magnify);
// A press's raster limited to at most num_cols and num_rows, as the trace starts from it.
RasterCell limit_to_raster(RasterCell cell, int num_cols, int num_rows);

struct ClickModes {
  bool amorph = false;        // chkAmorph
  bool contrib = false;       // chkContrib
  bool shading = false;       // chkShading
  bool csamscl = false;       // chkCSAMSCL
  bool torva_select = false;  // chkTorvaSelect
};

enum class ClickQuery {
  none,                   // subarea information only
  trace,                  // contributing-area trace
  grid_cell_selection,    // square cells, "Plot Cell" checked
  grid_cell_information,  // square cells, "Plot Cell" unchecked
};

struct ClickPlan {
  bool subarea_lookup = false;  // first find the clicked subarea; a trace starts at its channel's
                                // downstream end
  ClickQuery query = ClickQuery::none;
  bool amorphplot = false;           // then draw the subarea
  bool subarea_information = false;  // then show the subarea information
  bool write_codes = false;          // the trace writes the new network code (chkCSAMSCL)
};

ClickPlan plan_click(const ClickModes& modes);

}  // namespace rillview

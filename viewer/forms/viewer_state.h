#pragma once
// The state both forms share: the project's raster state plus what the
// windows themselves keep (screen class, canvas size, grid origin, palette).

#include <QString>
#include <cstdint>
#include <string>

#include "display/palette.h"
#include "display/raster_legend.h"
#include "display/result_plot.h"
#include "query/contributing_area.h"
#include "raster/georeference.h"
#include "raster/raster_state.h"
#include "raster/result_bands.h"

namespace rillview {

// Screen classes: the window is laid out for a screen of about this width.
inline constexpr std::int16_t kScreen640 = 640;
inline constexpr std::int16_t kScreen800 = 800;
inline constexpr std::int16_t kScreen1024 = 1024;

// White: it stands out on the black canvas and on every colour of the plot ramp.
inline constexpr double kTraceHighlight = 256;

// The picture that Save, Load, Clear, Print and Clipboard act on: the plot canvas, the close-up of
// a grid cell or the subarea drawing.
enum class Picture { temp, torva, amorph };

struct ViewerState {
  RasterState raster;  // work_dir, control_path, counts, grids, last read

  std::int16_t screen_class = kScreen1024;  // 640, 800 or 1024
  std::int16_t load_failed = 0;             // 1 when the main form could not load its project
  double magnify = 1;                       // canvas pixels per raster side; 1/k below 1
                                            // (raster/magnification.h)
  std::int16_t pixels_per_cell = 1;         // rasters per side of a Kalvor cell
  std::string raster_size_text = "30";      // the project's raster size, metres, as text
  double grid_start_row = 2;                // raster row where the Kalvor grid starts
  double grid_start_col = 2;                // raster column where the Kalvor grid starts
  std::int16_t grid_mode = 0;               // 0 amorphous subareas, 1 square cells
  Picture current_picture = Picture::temp;  // picTemp, picTorva or picAmorp
  double plot_width = 0;                    // canvas width, pixels
  double plot_height = 0;                   // canvas height, pixels
  double saved_width = 0;                   // canvas size kept while a frame enlarges it, pixels
  double saved_height = 0;
  double color_index = 0;  // palette entry being drawn
  // Palette entry of the trace's shading: white, which the plot ramp never uses, until a colour
  // is picked on the colour bar (plots do not change it).
  double trace_colour = kTraceHighlight;
  Palette palette;

  // The last contributing-area trace and the channel of the last clicked subarea: the subset
  // file and the subarea drawing use them; the trace stays until the next one.
  std::vector<TraceEntry> trace_queue;  // entry 1 (trace_queue[0]) is the start raster
  ShadeBounds shade;                    // shade_min_row .. shade_max_col
  long long cur_chindex = 0;
  int cur_chusr = 0;
  int cur_chusc = 0;

  // The results band last drawn on the canvas and its scale; the pointer read-out shows its values
  // while results_shown holds (until the next plot or a clear of the canvas).
  // Where the project lies on the map (read with the project), and the legend of the last raster
  // plot, which the read-out uses for the value's unit while legend_shown holds.
  Georeference georef;
  RasterLegend legend;
  bool legend_shown = false;

  ResultBand results;
  ColourScale results_scale;
  bool results_shown = false;
};

// 1024 when the client width is above 1000 pixels, 800 above 700, else 640.
std::int16_t screenClassForWidth(int client_width);

}  // namespace rillview

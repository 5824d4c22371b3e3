/*
 * Maps canvas coordinates to raster cells counted from 1 and turns the mode check boxes into a
 * plan of what a click runs. Both conversions split on rasters_per_pixel: above 1 a pixel stands
 * for a block of rasters, otherwise a raster spans pixels_per_raster pixels.
 */
#include "query/click.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "raster/magnification.h"

namespace rillview {

namespace {

// Halving the int range leaves callers room to add 1 without overflow, and the negated test sends
// NaN to the low end. Rounding is downward, so -0.5 gives -1, not 0.
int whole_part(float value) {
  const float down = std::floor(value);
  if (!(down >= static_cast<float>(std::numeric_limits<int>::min()) / 2)) {
    return std::numeric_limits<int>::min() / 2;  // also NaN
  }
  if (down >= static_cast<float>(std::numeric_limits<int>::max()) / 2) {
    return std::numeric_limits<int>::max() / 2;
  }
  return static_cast<int>(down);
}

// The first raster of the block that pixel coordinate v lies on, below magnification 1.
int sampled_raster(float v, int k) {
  // With k = 4, v = 3.7 gives 4 * (3 - 1) + 1 = 9; v below 1 ends at 0, which press_raster raises
  // to 1.
  return static_cast<int>(std::clamp<long long>(static_cast<long long>(k) * (whole_part(v) - 1) + 1,
                                                0, std::numeric_limits<int>::max() / 2));
}

}  // namespace

RasterCell press_raster(float x, float y, double magnify) {
  if (const int k = rasters_per_pixel(magnify); k > 1)
    return {std::max(sampled_raster(x, k), 1), std::max(sampled_raster(y, k), 1)};
  const float m = static_cast<float>(pixels_per_raster(magnify));
  return {whole_part(x / m) + 1, whole_part(y / m) + 1};
}

RasterCell readout_raster(float x, float y, double magnify) {
  if (const int k = rasters_per_pixel(magnify); k > 1)
    return {sampled_raster(x, k), sampled_raster(y, k)};
  const float m = static_cast<float>(pixels_per_raster(magnify));
  // At 3 pixels per raster, x = 6 reads out as 1 + 1 = 2, while press_raster gives 2 + 1 = 3.
  return {std::max(whole_part((x - 1) / m) + 1, 0), std::max(whole_part((y - 1) / m) + 1, 0)};
}

RasterCell limit_to_raster(RasterCell cell, int num_cols, int num_rows) {
  return {std::min(cell.col, num_cols), std::min(cell.row, num_rows)};
}

ClickPlan plan_click(const ClickModes& modes) {
  ClickPlan plan;
  plan.write_codes = modes.csamscl;
  if (modes.amorph) {
    plan.subarea_lookup = true;
    if (modes.contrib) {
      plan.subarea_information = true;
      // With neither mode set the query stays none, and only the subarea steps run.
      if (modes.shading || modes.csamscl) plan.query = ClickQuery::trace;
    } else {
      plan.query = ClickQuery::trace;
      plan.amorphplot = true;
    }
  } else if (modes.contrib) {
    plan.query = ClickQuery::trace;
  } else {
    plan.query =
        modes.torva_select ? ClickQuery::grid_cell_selection : ClickQuery::grid_cell_information;
  }
  if (plan.query != ClickQuery::trace) plan.write_codes = false;
  return plan;
}

}  // namespace rillview

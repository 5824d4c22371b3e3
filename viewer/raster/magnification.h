#pragma once
// The magnification of the plot canvas. A factor m of 1 or more is m x m pixels per raster; a
// factor below 1 is 1/k (1/2, 1/4, ...): one pixel per k x k block of rasters, which shows the
// block's first raster (block sampling), so a 4000 x 4000 raster fits a window at 1/8.
//
// Pixels are 1-based as the plot draws them: at m >= 1 raster (c, r) covers the pixels m(c - 1) + 1
// .. mc across and m(r - 1) + 1 .. mr down; at 1/k it lies on pixel (c - 1) / k + 1 across and
// (r - 1) / k + 1 down.

#include <optional>
#include <string>

namespace rillview {

// The smallest factor offered: one pixel per 256 x 256 rasters.
inline constexpr double kMinMagnify = 1.0 / 256;

// Pixels per raster side: m rounded for m >= 1, else 1.
int pixels_per_raster(double magnify);
// Rasters per pixel side: k for 1/k, else 1.
int rasters_per_pixel(double magnify);
// The first pixel (1-based) of raster index i (a column or a row).
inline int raster_pixel(int i, double magnify) {
  return (i - 1) / rasters_per_pixel(magnify) * pixels_per_raster(magnify) + 1;
}
// Pixels that n rasters take along one side.
inline int rasters_extent(int n, double magnify) {
  const int k = rasters_per_pixel(magnify);
  return (n + k - 1) / k * pixels_per_raster(magnify);
}

// A typed factor: a number of at least 1, rounded to a whole number, or one of 1/2, 1/4, ...
// down to kMinMagnify, typed as a decimal (0.25) or a fraction (1/4). Anything else (0, a
// negative number, 0.3, NaN, text) gives nothing.
std::optional<double> parse_magnification(const std::string& text);

// The largest factor of 1/2^n or a whole number at which cols x rows rasters fit width x height
// pixels.
double fit_magnification(int cols, int rows, double width, double height);

// The next factor up or down the steps 1/256 .. 1/2, 1, 2, 4, 8, ... (a whole factor that is not a
// power of two steps to the neighbouring one).
double magnification_step(double magnify, bool up);

// The magnification suggested for a raster of num_cols x num_rows on a canvas of plot_width x
// plot_height: the largest whole factor whose width stays within 1.25 times the canvas width, then
// lowered until the height does too; at least 1.
int suggestedMagnification(int num_cols, int num_rows, double plot_width, double plot_height);

// The factor as the caption shows it: "3", "1/4".
std::string magnification_text(double magnify);

}  // namespace rillview

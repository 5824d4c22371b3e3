/*
 * Converts between the magnification factor, its pixel and raster counts and its text, and picks
 * factors that suit a canvas. Factors below 1 are powers of two down to kMinMagnify, and larger
 * ones are capped at kMaxMagnify.
 */
#include "raster/magnification.h"

#include <algorithm>
#include <cmath>

#include "raster/numbers.h"

namespace rillview {

namespace {

constexpr double kMaxMagnify = 32767;  // one raster as wide as the largest picture
constexpr double kMagnifyFit = 1.25;   // the suggestion lets the raster pass the viewport by 25 %

// True when v is 1/2^n within kMinMagnify .. 1/2.
bool is_block_factor(double v) {
  // Written as a negated test so that NaN is rejected too.
  if (!(v >= kMinMagnify && v < 1)) return false;
  int exponent = 0;
  // frexp gives a mantissa of exactly 0.5 only for powers of two: 0.25 is 0.5 * 2^-1, but 0.3 is
  // 0.6 * 2^-1.
  return std::frexp(v, &exponent) == 0.5;
}

}  // namespace

// The cap comes before lround so that the result fits an int; NaN fails the comparison and gives
// 1.
int pixels_per_raster(double magnify) {
  return magnify >= 1 ? static_cast<int>(std::lround(std::min(magnify, kMaxMagnify))) : 1;
}

int rasters_per_pixel(double magnify) {
  if (!(magnify < 1)) return 1;
  return static_cast<int>(std::lround(1 / std::max(magnify, kMinMagnify)));
}

std::optional<double> parse_magnification(const std::string& text) {
  const std::string t(trim_blanks(text));
  const auto slash = t.find('/');
  if (slash != std::string::npos) {
    const auto top = parse_number(trim_blanks(t.substr(0, slash)));
    const auto bottom = parse_number(trim_blanks(t.substr(slash + 1)));
    if (!top || !bottom || *top != 1 || !(*bottom >= 1)) return std::nullopt;
    if (*bottom == 1) return 1.0;
    const double v = 1 / *bottom;
    return is_block_factor(v) ? std::optional<double>(v) : std::nullopt;
  }
  const auto v = parse_number(t);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  if (*v >= 1) {
    if (*v > kMaxMagnify) return std::nullopt;
    return std::nearbyint(*v);
  }
  return is_block_factor(*v) ? std::optional<double>(*v) : std::nullopt;
}

double fit_magnification(int cols, int rows, double width, double height) {
  if (cols < 1 || rows < 1 || !(width >= 1) || !(height >= 1)) return 1;
  const double whole = std::floor(std::min(width / cols, height / rows));
  if (whole >= 1) return std::min(whole, kMaxMagnify);
  // Halves until both sides fit or kMinMagnify is reached, even if that is still too large. 4000 x
  // 4000 in 600 x 600 goes 2000, 1000, 500 pixels and stops at 1/8.
  double m = 0.5;
  while (m > kMinMagnify && (rasters_extent(cols, m) > width || rasters_extent(rows, m) > height))
    m /= 2;
  return m;
}

double magnification_step(double magnify, bool up) {
  if (magnify < 1) return up ? magnify * 2 : std::max(magnify / 2, kMinMagnify);
  const double m = pixels_per_raster(magnify);
  int exponent = 0;
  const double mantissa = std::frexp(m, &exponent);    // m = mantissa * 2^exponent, 0.5 <= mantissa
  // For m = 6 this is 4, so up gives 8 and down gives 4; m = 8 is itself a power of two and gives
  // 16 or 4.
  const double below = std::ldexp(1.0, exponent - 1);  // the largest power of two <= m
  if (up) return std::min(mantissa == 0.5 ? m * 2 : below * 2, kMaxMagnify);
  if (m == 1) return 0.5;
  return mantissa == 0.5 ? m / 2 : below;
}

std::string magnification_text(double magnify) {
  if (magnify >= 1) return std::to_string(pixels_per_raster(magnify));
  return "1/" + std::to_string(rasters_per_pixel(magnify));
}

int suggestedMagnification(int num_cols, int num_rows, double plot_width, double plot_height) {
  if (num_cols < 1 || num_rows < 1 || !(plot_width > 0) || !(plot_height > 0)) return 1;
  int m = 1;
  while (m * num_cols / plot_width < kMagnifyFit) ++m;
  // The loop stops at or past the limit, so only an overshoot is taken back: 100 columns on 500
  // pixels reach 7 (1.4) and return to 6 (1.2).
  if (m * num_cols / plot_width > kMagnifyFit) --m;
  m = std::max(m, 1);
  while (m > 1 && m * num_rows / plot_height > kMagnifyFit) --m;
  return m;
}

}  // namespace rillview

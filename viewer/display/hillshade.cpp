/*
 * Computes a brightness factor per raster from the slope and facing of its 3 x 3 block. The result
 * must be a different grid from the elevations, because neighbours are still read after factors
 * are written.
 */
#include "display/hillshade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rillview {

namespace {

constexpr double kSunAzimuthDeg = 315;
constexpr double kSunAltitudeDeg = 45;

}  // namespace

bool hillshade(const FloatGrid& z, int rows, int cols, double cellsize_m, FloatGrid& out) {
  if (rows < 1 || cols < 1 || !z.contains(cols, rows) || !out.resize(cols, rows)) {
    out.clear();
    return false;
  }
  const double deg = std::numbers::pi / 180;
  const double zenith = (90 - kSunAltitudeDeg) * deg;
  // Aspect below is measured like a mathematical angle (anticlockwise from east).
  const double sun = (360 - kSunAzimuthDeg + 90) * deg;
  const double level = std::cos(zenith);
  const double cell = cellsize_m > 0 ? cellsize_m : 1;
  for (int c = 1; c <= cols; ++c) {
    for (int r = 1; r <= rows; ++r) {
      const double centre = z(c, r);
      if (std::isnan(centre)) {
        out(c, r) = 1;
        continue;
      }
      auto at = [&](int dc, int dr) {
        const int nc = c + dc, nr = r + dr;
        if (nc < 1 || nc > cols || nr < 1 || nr > rows) return centre;
        const double v = z(nc, nr);
        return std::isnan(v) ? centre : v;
      };
      // x grows eastwards, y northwards; row r - 1 lies north of row r.
      const double dzdx =
          ((at(1, -1) + 2 * at(1, 0) + at(1, 1)) - (at(-1, -1) + 2 * at(-1, 0) + at(-1, 1))) /
          (8 * cell);
      const double dzdy =
          ((at(-1, -1) + 2 * at(0, -1) + at(1, -1)) - (at(-1, 1) + 2 * at(0, 1) + at(1, 1))) /
          (8 * cell);
      const double slope = std::atan(std::hypot(dzdx, dzdy));
      // The direction the slope faces (downhill), anticlockwise from east.
      const double aspect = std::atan2(-dzdy, -dzdx);
      // On level ground sin(slope) is 0, so the meaningless aspect drops out.
      double lit = std::cos(zenith) * std::cos(slope) +
                   std::sin(zenith) * std::sin(slope) * std::cos(sun - aspect);
      if (lit < 0) lit = 0;
      // A 45 degree slope facing the sun has lit = 1 and a factor near 1.83, cut to 1.6; facing
      // away, lit = 0 gives -1, raised to 0.35.
      const double factor = 1 + kShadeContrast * (lit - level) / level;
      out(c, r) = static_cast<float>(std::clamp(factor, kShadeAmbient, kShadeBrightest));
    }
  }
  return true;
}

}  // namespace rillview

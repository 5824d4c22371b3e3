// TR-55 sheet-flow and shallow concentrated flow relations shared by the
// overland duration and the concentration time.
#pragma once

#include "run/math_memo.h"

namespace stormcalc {

// Shallow concentrated flow is taken no faster than this, ft/s.
inline constexpr double kMaxShallowVelocity = 2.0;
// Sheet flow runs at most this far before it concentrates, feet.
inline constexpr double kMaxSheetLength = 150.0;
// Shallow flow of a headwater path, feet, once the path is this long.
inline constexpr double kFullShallowPath = 300.0;
inline constexpr double kMaxShallowLength = 150.0;

// Sheet-flow time, hours (Manning's kinematic solution): n roughness, length
// in feet, rainfall in inches, slope as a fraction.
inline double tr55_sheet_time(double n, double length, double rainfall, double slope) {
  static thread_local PowMemo pow;
  return 0.007 * pow(n * length, 0.8) / (pow(rainfall, 0.5) * pow(slope, 0.4));
}

// Velocity of shallow concentrated flow on unpaved ground, ft/s, before the cap.
inline double tr55_shallow_velocity(double slope) {
  static thread_local PowMemo pow;
  return 16.1345 * pow(slope, 0.5);
}

}  // namespace stormcalc

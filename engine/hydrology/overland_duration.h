// How long runoff takes to leave a cell over the land surface: the TR-55
// sheet plus shallow flow time, and the engine's own slope-velocity method.
#pragma once

#include <cstdint>

namespace stormcalc {

struct Run;

// Surface condition constant that marks a paved feedlot surface: its velocity
// is not capped.
inline constexpr float kPavedSurfaceCondition = -0.18f;
// Land slope used when a slope of 0 or less reaches OVRLD, percent.
inline constexpr float kMinOverlandSlope = 0.01f;
// Overland velocity cap of OVRLD, ft/s.
inline constexpr double kMaxOverlandVelocity = 2.0;

// Values of one TR-55 overland duration (hours, feet, ft/s).
struct Tr55Overland {
  float mannings = 0;        // overland Manning roughness n
  int32_t slope_length = 0;  // feet
  float time_sheet = 0;      // hours
  float cell_area = 0;       // acres
  float cell_width = 0;      // feet, side of the square cell
  int32_t cells_flowing_in = 0;
  float shallow_length = 0;     // feet, may be negative (shortens the duration)
  float velocity_uncapped = 0;  // ft/s
  float velocity_shallow = 0;   // ft/s, after the cap
  float time_shallow = 0;       // hours
  float duration = 0;           // hours, sheet plus shallow time
};

// TR-55 overland duration of a cell. A land slope or rainfall of 0 or less, or
// any value that makes the time unbounded, stops the run naming the cell.
Tr55Overland TR55(Run& run, int cell);

// Values of one OVRLD call.
struct OverlandFlow {
  float slope = 0;              // percent, after the 0.01 floor
  int32_t slope_length = 0;     // feet
  float surface_condition = 0;  // surface condition constant k
  float log_velocity = 0;       // log10 of the velocity
  float velocity_uncapped = 0;  // ft/s
  float velocity = 0;           // ft/s, capped unless the surface is paved
  float duration = 0;           // seconds
};

// Overland flow duration in seconds over one slope length at the velocity
// 10^(0.5 log10 S - k). `cell` names the cell in traces and messages; loop 1b
// passes the cell's own values, the feedlot routine those of a buffer.
OverlandFlow OVRLD(Run& run, int cell, float slope, int32_t slope_length, float surface_condition);

}  // namespace stormcalc

// Guards that keep NaN and infinity out of travel times, velocities and flows:
// a value that cannot be computed stops the run with a message naming the cell.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace stormcalc {

struct Run;

// True when the value survives storage in a single-precision field.
inline bool finite_as_float(double value) {
  return std::isfinite(static_cast<float>(value));
}

// Prints "ERROR: <quantity> in column <cell> is not a finite number (<inputs>)"
// and stops the run with status 1.
[[noreturn]] void stop_not_finite(Run& run, int cell, const char* quantity,
                                  const std::string& inputs);

// Sheet flow divides by powers of land slope and rainfall: without either the
// time has no bound, so both must be above 0. Stops the run otherwise.
void require_sheet_flow_inputs(Run& run, int cell, double land_slope, double rainfall);

// A single-precision field as printf's "%f" receives it.
inline double as_double(float value) {
  return static_cast<double>(value);
}

// Whole feet for a "%d" trace field, without overflowing on absurd lengths.
inline int32_t whole_feet(double feet) {
  if (!(feet == feet)) return 0;
  if (feet >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (feet <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(feet);
}

}  // namespace stormcalc

// Storing a computed value into a single-precision record field. A value that
// is not a finite number, or that single precision cannot hold, would poison
// everything routed below the cell; the run ends with a message naming the
// cell, the quantity and the value instead.
#pragma once

#include "run/value_check.h"

namespace stormcalc {

struct Run;

// Returns `value` as a float once it (and its float form) is finite.
inline float checked_float(Run& run, int cell, const char* what, const char* name, double value) {
  require_finite(run, cell, what, name, value);
  const float stored = static_cast<float>(value);
  require_finite(run, cell, what, name, static_cast<double>(stored));
  return stored;
}

}  // namespace stormcalc

// Refusing values that the erosion, sediment and nutrient formulas cannot
// work with: the run ends with a message naming the cell and the value.
#pragma once

#include <cmath>

namespace stormcalc {

struct Run;

// Stops the run: "<what> of cell <position> (cell number <n>) cannot be
// computed: <name> is <value>".
[[noreturn]] void stop_on_bad_value(Run& run, int cell, const char* what, const char* name,
                                    double value);

// Stops the run unless `value` is finite. Inline: every cell passes a few
// dozen of these checks.
inline void require_finite(Run& run, int cell, const char* what, const char* name, double value) {
  if (!std::isfinite(value)) [[unlikely]]
    stop_on_bad_value(run, cell, what, name, value);
}

// Stops the run when a soil texture code has no row in the texture tables.
void require_soil_type(Run& run, int cell, int soil_type, const char* which);

}  // namespace stormcalc

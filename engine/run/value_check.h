// Refusing values that the erosion, sediment and nutrient formulas cannot
// work with: the run ends with a message naming the cell and the value.
#pragma once

namespace stormcalc {

struct Run;

// Stops the run: "<what> of cell <position> (cell number <n>) cannot be
// computed: <name> is <value>".
[[noreturn]] void stop_on_bad_value(Run& run, int cell, const char* what, const char* name,
                                    double value);

// Stops the run unless `value` is finite.
void require_finite(Run& run, int cell, const char* what, const char* name, double value);

// Stops the run when a soil texture code has no row in the texture tables.
void require_soil_type(Run& run, int cell, int soil_type, const char* which);

}  // namespace stormcalc

/*
 * Checks a soil texture code before using it to index the table of class fractions.
 */
#include "run/particle_classes.h"

#include <cstddef>

#include "run/value_check.h"

namespace stormcalc {

const ClassValues& class_fractions(Run& run, int cell, int soil_type, const char* what) {
  require_soil_type(run, cell, soil_type, what);
  return kClassFractionTable[static_cast<std::size_t>(soil_type)];
}

}  // namespace stormcalc

#include "hydrology/travel_checks.h"

#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

void stop_not_finite(Run& run, int cell, const char* quantity, const std::string& inputs) {
  stop_with_message(run, format_text("ERROR: %s in column %d is not a finite number (%s)\n",
                                     quantity, cell, inputs.c_str()));
}

}  // namespace stormcalc

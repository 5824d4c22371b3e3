/*
 * Ends the run with a message naming the column when a travel time or flow cannot be computed.
 */
#include "hydrology/travel_checks.h"

#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

// The caller formats `inputs`; the same text goes into the error line and into the separate input
// text.
void stop_not_finite(Run& run, int cell, const char* quantity, const std::string& inputs) {
  stop_with_message(run,
                    format_text("ERROR: %s in column %d is not a finite number (%s)\n", quantity,
                                cell, inputs.c_str()),
                    cell, quantity, format_text("INPUT:  %s \n", inputs.c_str()));
}

void require_sheet_flow_inputs(Run& run, int cell, double land_slope, double rainfall) {
  // Written as a negated comparison so that NaN is stopped too. Slope is tested first, so its
  // message wins when both values are bad.
  if (!(land_slope > 0)) {
    stop_with_message(run,
                      format_text("ERROR: Land slope in column %d is %f(%%); the TR-55 travel "
                                  "times need a slope above 0\n",
                                  cell, land_slope),
                      cell);
  }
  if (!(rainfall > 0)) {
    stop_with_message(run,
                      format_text("ERROR: Storm rainfall is %f(inches); the TR-55 sheet-flow "
                                  "time of column %d needs rainfall above 0\n",
                                  rainfall, cell),
                      cell);
  }
}

}  // namespace stormcalc

/*
 * Turns an unusable value into a stop that names the cell, both on the console and in the report's
 * data dump.
 */
#include "run/value_check.h"

#include "run/particle_classes.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {
// A position outside the table gives 0, so the message can still be built without reading past the
// records.
int cell_number(const Run& run, int cell) {
  return cell >= 0 && cell < static_cast<int>(run.cells.size()) ? run.cell(cell).col_number : 0;
}
}  // namespace

void stop_on_bad_value(Run& run, int cell, const char* what, const char* name, double value) {
  const int number = cell_number(run, cell);
  // `what` serves twice, in the message and as the routine in the report's heading.
  stop_with_message(
      run,
      format_text("\nError: %s of cell %d (cell number %d) cannot be "
                  "computed: %s is %g\n",
                  what, cell, number, name, value),
      cell, what, format_text("INPUT:  %s: %g \n        cell number: %d \n", name, value, number));
}

void require_soil_type(Run& run, int cell, int soil_type, const char* which) {
  if (valid_soil_type(soil_type)) return;
  const int number = cell_number(run, cell);
  stop_with_message(
      run,
      format_text("\nError: cell %d (cell number %d) has %s %d; soil "
                  "types are 1 sand, 2 silt, 3 clay, 4 peat, 5 water\n",
                  cell, number, which, soil_type),
      cell, "soil type",
      format_text("INPUT:  %s: %d \n        cell number: %d \n", which, soil_type, number));
}

}  // namespace stormcalc

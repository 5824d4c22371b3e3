/*
 * Takes the density and both trace lines for a soil code from the same table row, so the traced
 * figure and the returned one stay together as long as each row's text matches its number.
 */
#include "chemicals/soil_density.h"

#include "run/run.h"

namespace stormcalc {

double bulk_dens(Run& run, int soil_id) {
  struct Row {
    const char* input;
    const char* output;
    double density;
  };
  static constexpr Row kRows[] = {
      {"   Input:    1 = Sand soil type\n", "   Output: 1.6...Bulk_Density\n", 1.6},
      {"   Input:    2 = Silt soil type\n", "   Output: 1.3...Bulk_Density\n", 1.3},
      {"   Input:    3 = Clay soil type\n", "   Output: 1.4...Bulk_Density\n", 1.4},
      {"   Input:    4 = Peat soil type\n", "   Output: 1.2...Bulk_Density\n", 1.2},
      {"   Input:    5 = Water cell\n", "   Output: 0.0...Bulk_Density\n", 0.0},
  };
  // Guards the table index, which is the code less one: code 3 reads the third row and returns
  // 1.4. Rows must stay in code order.
  const bool known = soil_id >= 1 && soil_id <= 5;
  const Trace& t = run.trace;
  if (t.c(1)) {
    t.print("BULK_DENS routine: \n");
    if (known) {
      t.print("%s", kRows[soil_id - 1].input);
      t.print("%s", kRows[soil_id - 1].output);
    } else {
      t.print("   Input:    %d = Unknown soil type\n", soil_id);
      t.print("   Output: 0.0...Bulk_Density\n");
    }
  }
  return known ? kRows[soil_id - 1].density : 0.0;
}

}  // namespace stormcalc

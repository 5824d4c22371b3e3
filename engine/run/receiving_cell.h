// Whether a cell passes what leaves it on: every cell does except a sinkhole
// (receiving position 0). The outlet counts as having a receiving cell, the
// outside of the watershed at position N + 1.
#pragma once

#include "run/records.h"

namespace stormcalc {

inline bool has_receiving_cell(const COLLUMN_INFO& c) {
  return c.rec_cell_position != 0;
}

}  // namespace stormcalc

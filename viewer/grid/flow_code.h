#pragma once
// A flow-vector value of flow_grid or flovec.out as a code that indexes dir_offset and
// arrow_shape.

#include "raster/flow_direction.h"

namespace rillview {

// The code k when the value is a whole number 1..9, else 5: a raster without a valid code drains
// nowhere.
inline int flow_code(double value) {
  for (int k = kFirstFlowCode; k <= kLastFlowCode; ++k) {
    if (value == k) return k;
  }
  return kNoFlowCode;
}

}  // namespace rillview

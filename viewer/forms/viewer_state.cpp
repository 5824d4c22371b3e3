/*
 * Sorts a client width into three screen classes; 1000 itself gives 800.
 */
#include "forms/viewer_state.h"

namespace rillview {

std::int16_t screenClassForWidth(int client_width) {
  if (client_width > 1000) return kScreen1024;
  if (client_width > 700) return kScreen800;
  return kScreen640;
}

}  // namespace rillview

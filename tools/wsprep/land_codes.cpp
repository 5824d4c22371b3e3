#include "land_codes.h"

namespace wsprep {

const char* nlcd_class_name(int code) {
  switch (code) {
    case 11:
      return "open water";
    case 12:
      return "perennial ice/snow";
    case 21:
      return "developed, open space";
    case 22:
      return "developed, low intensity";
    case 23:
      return "developed, medium intensity";
    case 24:
      return "developed, high intensity";
    case 31:
      return "barren land";
    case 41:
      return "deciduous forest";
    case 42:
      return "evergreen forest";
    case 43:
      return "mixed forest";
    case 51:
      return "dwarf scrub (Alaska only)";
    case 52:
      return "shrub/scrub";
    case 71:
      return "grassland/herbaceous";
    case 72:
      return "sedge/herbaceous (Alaska only)";
    case 73:
      return "lichens (Alaska only)";
    case 74:
      return "moss (Alaska only)";
    case 81:
      return "pasture/hay";
    case 82:
      return "cultivated crops";
    case 90:
      return "woody wetlands";
    case 95:
      return "emergent herbaceous wetlands";
    default:
      return nullptr;
  }
}

char hsg_group(int code, bool drained) {
  if (code >= 1 && code <= 4) return static_cast<char>('A' + code - 1);
  if (code >= 5 && code <= 7) return drained ? static_cast<char>('A' + code - 5) : 'D';
  return 0;
}

}  // namespace wsprep

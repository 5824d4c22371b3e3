#pragma once
// Codes of the subwatershed raster subwta.out: s = 10 * chindex + t, with the channel index of the
// subwatershed and a type digit t.

#include <cmath>

namespace rillview {

inline constexpr int kSourceArea = 1;  // above the channel's upstream end
inline constexpr int kRightArea = 2;   // right bank, looking downstream
inline constexpr int kLeftArea = 3;    // left bank, looking downstream
// Any other digit is a channel cell (the terrain program writes 4).

inline constexpr double kCodesPerChannel = 10.0;

// Int(s / 10): the channel index.
inline long long channel_of_code(double s) {
  return static_cast<long long>(std::floor(s / kCodesPerChannel));
}
// s - 10 * Int(s / 10): the type digit.
inline long long type_of_code(double s) {
  return static_cast<long long>(s - kCodesPerChannel * static_cast<double>(channel_of_code(s)));
}

}  // namespace rillview

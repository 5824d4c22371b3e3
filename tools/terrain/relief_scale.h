#pragma once
// relief.out stores an elevation as a signed 4-byte whole number of
// 1/100000 m, as the terrain program's integers are; the viewer reads
// Int(value / 100000) metres back, so land below sea level stays negative.

#include <cmath>
#include <cstdint>

namespace terrain {

inline constexpr double kReliefUnitsPerMetre = 100000.0;
inline constexpr double kMaxReliefMetres = 2147483647.0 / kReliefUnitsPerMetre;
inline constexpr double kMinReliefMetres = -kMaxReliefMetres;

// The bytes of relief.out for an elevation in metres (two's complement).
inline uint32_t relief_units(double metres) {
  const long long units = std::llround(metres * kReliefUnitsPerMetre);
  const long long held = units < -2147483647LL  ? -2147483647LL
                         : units > 2147483647LL ? 2147483647LL
                                                : units;
  return static_cast<uint32_t>(static_cast<int32_t>(held));
}

}  // namespace terrain

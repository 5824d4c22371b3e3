#pragma once
// relief.out stores an elevation as an unsigned 4-byte whole number of
// 1/100000 m; the viewer reads Int(value / 100000) metres back.

#include <cmath>
#include <cstdint>

namespace terrain {

inline constexpr double kReliefUnitsPerMetre = 100000.0;
inline constexpr double kMaxReliefMetres = 4294967295.0 / kReliefUnitsPerMetre;

inline uint32_t relief_units(double metres) {
  const long long units = std::llround(metres * kReliefUnitsPerMetre);
  return static_cast<uint32_t>(units < 0 ? 0 : units > 4294967295LL ? 4294967295LL : units);
}

}  // namespace terrain

#pragma once
// Fields of the Kalvor tables: 8 characters each, right-aligned, with at
// least one leading blank wherever the value allows it.

#include <cstdint>
#include <string>

namespace terrain {

inline constexpr int kFieldWidth = 8;

// A whole number in an 8-character field; one of more than 8 digits is
// written in scientific notation.
std::string int_field(long long v);
// A real number with up to `decimals` decimals, fewer when the value needs
// the room; scientific notation only when even no decimals would not fit.
std::string real_field(double v, int decimals);

}  // namespace terrain

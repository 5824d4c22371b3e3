#pragma once
// Fields of the Kalvor tables: 8 characters each, right-aligned, with at
// least one leading blank wherever the value allows it.

#include <cstdint>
#include <string>
#include <string_view>

namespace terrain {

inline constexpr int kFieldWidth = 8;

// Where a field stands, to name it when its value cannot be written: the
// table ("Kalvor_Cell.dat"), the row ("cell 12") and the item ("mean slope").
struct FieldPlace {
  std::string_view table, row, item;
};

// A whole number in an 8-character field; one of more than 8 digits is
// written in scientific notation.
std::string int_field(long long v);
// A real number with up to `decimals` decimals, fewer when the value needs
// the room; scientific notation only when even no decimals would not fit. A
// value that is not a finite number has no place in the columns: TerrainError
// naming `at`.
std::string real_field(double v, int decimals, const FieldPlace& at = {});

}  // namespace terrain

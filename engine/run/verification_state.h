// Values gathered during a run for the verification tables of small
// watersheds: column 0 is the watershed, columns 1..9 the cells.
#pragma once

#include <array>
#include <cstdint>

namespace stormcalc {

inline constexpr int kTableColumns = 10;

struct WaterTableColumn {
  int32_t cell_number = 0;
  float total_cell_area = 0;   // acres
  int32_t receiving_cell = 0;  // receiving cell number
  float feedlot_area = 0;      // acres, later share of the cell area
  float impoundment_area = 0;  // acres, later share of the cell area
};

struct VerificationState {
  std::array<WaterTableColumn, kTableColumns> water{};
};

}  // namespace stormcalc

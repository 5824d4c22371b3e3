#pragma once
// Flow-vector codes of the terrain program. A code k names a position of the 3 x 3 block around a
// raster cell in reading order:
//
//     1 2 3      row above
//     4 5 6      the cell's own row (5 is the cell itself)
//     7 8 9      row below
//
// A cell with code k drains to (column - dc(k), row - dr(k)); so 2 drains up, 8 down, 4 left,
// 6 right, 1 3 7 9 diagonally, and 5 nowhere. Equivalently the neighbour at (column + dc(k),
// row + dr(k)) drains into the cell exactly when that neighbour's code is k. A neighbour outside
// the grid (row or column below 1 or above the count) receives nothing: the water leaves the
// raster there.

#include <array>
#include <optional>

namespace rillview {

inline constexpr int kFirstFlowCode = 1;
inline constexpr int kLastFlowCode = 9;
inline constexpr int kNoFlowCode = 5;  // the cell drains nowhere (a pit or the outlet)

// dir_offset: column offset dc and row offset dr for codes 1..9 (index 0 unused).
inline constexpr std::array<int, 10> kDirColOffset = {0, 1, 0, -1, 1, 0, -1, 1, 0, -1};
inline constexpr std::array<int, 10> kDirRowOffset = {0, 1, 1, 1, 0, 0, 0, -1, -1, -1};

// The code a cell is drawn and traced with: a code outside 1..9 (0 is written outside the
// watershed, where there is no data) drains nowhere, like 5.
inline constexpr int flow_code_or_none(double code) {
  for (int k = kFirstFlowCode; k <= kLastFlowCode; ++k) {
    if (code == k) return k;
  }
  return kNoFlowCode;
}

struct RasterCell {
  int col = 0;  // raster column, 1-based
  int row = 0;  // raster row, 1-based
  bool operator==(const RasterCell&) const = default;
};

// The cell that (col, row) with flow code `code` drains to, when it lies inside a grid of
// num_cols x num_rows; nullopt for code 5, a code outside 1..9 or a target outside the grid.
inline std::optional<RasterCell> drains_to(int col, int row, int code, int num_cols, int num_rows) {
  if (code < kFirstFlowCode || code > kLastFlowCode || code == kNoFlowCode) return std::nullopt;
  const RasterCell to{col - kDirColOffset[code], row - kDirRowOffset[code]};
  if (to.col < 1 || to.row < 1 || to.col > num_cols || to.row > num_rows) return std::nullopt;
  return to;
}

}  // namespace rillview

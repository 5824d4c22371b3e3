#pragma once
// D8 flow directions, the one numbering of a raster's eight neighbours that
// the tools share. Each neighbour's place in the 3 x 3 block around a raster
// (rows grow southwards) carries three numbers:
//
//               flow code          model direction       ring position
//            col-1  col  col+1    col-1  col  col+1    col-1  col  col+1
//   row-1      1     2     3        8     1     2        3     2     1
//   row        4     5     6        7     -     3        4     -     0
//   row+1      7     8     9        6     5     4        5     6     7
//
// - The flow code of a raster names the neighbour it drains to, read like a
//   page; 5 is the raster itself, which drains nowhere, and 0 marks a raster
//   without terrain (no data). A raster whose code points off the grid
//   leaves it.
// - The model direction is the engine's flow direction of a cell, clockwise
//   from north.
// - The ring position counts anticlockwise on the map from east, for turning
//   around a raster.
//
// With the offsets kDc and kDr, a raster at (col, row) with code k drains to
// (col - kDc[k], row - kDr[k]); equally, the neighbour at (col + kDc[k],
// row + kDr[k]) drains into (col, row) exactly when its own code is k.

#include <cstdint>

namespace d8 {

inline constexpr uint8_t kNoFlow = 0;
inline constexpr uint8_t kSelf = 5;

// The three numberings of the picture, indexed [drow + 1][dcol + 1].
inline constexpr int kFlowCode[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
inline constexpr int kModelDirection[3][3] = {{8, 1, 2}, {7, 0, 3}, {6, 5, 4}};
inline constexpr int kRingPosition[3][3] = {{3, 2, 1}, {4, -1, 0}, {5, 6, 7}};

// The code of a raster that drains to the neighbour (dcol, drow) away from it.
constexpr uint8_t code_toward(int dcol, int drow) {
  return static_cast<uint8_t>(kFlowCode[drow + 1][dcol + 1]);
}

// Offset from a raster to the one its code k drains to (0 for codes 0 and 5).
constexpr int target_dcol(int k) {
  return k == kNoFlow ? 0 : (k - 1) % 3 - 1;
}
constexpr int target_drow(int k) {
  return k == kNoFlow ? 0 : (k - 1) / 3 - 1;
}

namespace detail {
struct Offsets {
  int dc[10], dr[10];
};
constexpr Offsets offsets() {
  Offsets o{};
  for (int k = 0; k < 10; ++k) o.dc[k] = -target_dcol(k), o.dr[k] = -target_drow(k);
  return o;
}
inline constexpr Offsets kOffsets = offsets();
}  // namespace detail

inline constexpr const int (&kDc)[10] = detail::kOffsets.dc;
inline constexpr const int (&kDr)[10] = detail::kOffsets.dr;

// Whether k is a flow code that leaves its raster for a neighbour.
constexpr bool is_step(int k) {
  return k >= 1 && k <= 9 && k != kSelf;
}

constexpr bool is_diagonal(int k) {
  return k == 1 || k == 3 || k == 7 || k == 9;
}

// The eight neighbours, in code order without 5.
inline constexpr int kNeighbourCodes[8] = {1, 2, 3, 4, 6, 7, 8, 9};

inline constexpr double kSqrt2 = 1.4142135623730951;

// Length of one flow step of code k, in raster sides.
constexpr double step_sides(int k) {
  return is_diagonal(k) ? kSqrt2 : 1.0;
}

// The model direction of a step by (drow, dcol), each -1, 0 or 1; 0 for no
// step or one beyond the neighbours.
constexpr int model_direction(int drow, int dcol) {
  if (drow < -1 || drow > 1 || dcol < -1 || dcol > 1) return 0;
  return kModelDirection[drow + 1][dcol + 1];
}

// The ring position of the neighbour (dcol, drow); -1 for the raster itself.
constexpr int ring_position(int dcol, int drow) {
  return kRingPosition[drow + 1][dcol + 1];
}

static_assert(kDc[1] == 1 && kDr[1] == 1 && kDc[6] == -1 && kDr[6] == 0 && kDc[8] == 0 &&
              kDr[8] == -1 && kDc[5] == 0 && kDr[0] == 0);

}  // namespace d8

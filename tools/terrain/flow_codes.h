#pragma once
// Flow-direction codes. A raster's code names the neighbour it drains to by
// that neighbour's place in the 3 x 3 block around it, read like a page:
//
//        col-1 col col+1
//   row-1   1   2   3
//   row     4   5   6        5 is the raster itself: it drains nowhere
//   row+1   7   8   9
//
// With the offsets below, a raster at (col, row) with code k drains to
// (col - kDc[k], row - kDr[k]); equally, the neighbour at (col + kDc[k],
// row + kDr[k]) drains into (col, row) exactly when its own code is k.
// Code 0 marks a raster without terrain (no data). A neighbour outside the
// grid drains nowhere: a raster whose code points off the grid leaves it.

#include <cstdint>

namespace terrain {

inline constexpr uint8_t kNoFlow = 0;
inline constexpr int kDc[10] = {0, 1, 0, -1, 1, 0, -1, 1, 0, -1};
inline constexpr int kDr[10] = {0, 1, 1, 1, 0, 0, 0, -1, -1, -1};

// Offset from a raster to the one its code k drains to.
constexpr int target_dcol(int k) {
  return -kDc[k];
}
constexpr int target_drow(int k) {
  return -kDr[k];
}

// The code of a raster that drains to the neighbour (dcol, drow) away from it.
constexpr uint8_t code_toward(int dcol, int drow) {
  return static_cast<uint8_t>(3 * (drow + 1) + (dcol + 1) + 1);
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

}  // namespace terrain

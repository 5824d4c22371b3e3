#pragma once
// The model's cells are squares of the base cell area and their quarters at up
// to three levels, so a Kalvor cell is represented in sixty-fourths of a base
// cell: k/64 = a/4 + b/16 + c/64 with a, b, c from 0 to 3 gives the quarters
// 100..a00, then sixteenths (a+1)10..(a+1)b0 of the next quarter, then
// sixty-fourths of the next sixteenth. The pieces' subdivision codes ascend.

#include <cstdint>
#include <vector>

namespace wsprep {

inline constexpr int kSixtyFourths = 64;

// Sixty-fourths of a base cell for cells covering `fractions` of one (each in
// (0, 1]): every cell gets 1 to 64, and the total is the nearest possible to
// the sum of the fractions (largest remainders first).
std::vector<int> sixty_fourths(const std::vector<double>& fractions);

// Subdivision codes of the pieces that make up k sixty-fourths (1..64); 0
// alone for a whole cell. Largest piece first.
std::vector<int> division_codes(int k);

// Area of a piece with subdivision code `code`, in base cells.
double division_share(int code);

}  // namespace wsprep

// std::pow and std::exp with their results remembered. The power and decay
// terms of the cell formulas take their operands from a handful of slopes,
// lengths, areas and runoff depths that repeat over the cells of a
// watershed, so a cell mostly finds its term already worked. A remembered
// result is the one the function gave for the very same operands (compared
// bit for bit, so -0 and +0 stay apart), hence the values are exactly those
// of a fresh call.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace stormcalc {

// A direct-mapped table of the last results of `Fn`(x, y), one per slot.
template <typename Fn>
class MathMemo {
 public:
  double operator()(double x, double y) {
    const uint64_t xb = std::bit_cast<uint64_t>(x);
    const uint64_t yb = std::bit_cast<uint64_t>(y);
    Entry& e = slots_[slot(xb, yb)];
    if (e.x != xb || e.y != yb) e = {xb, yb, Fn{}(x, y)};
    return e.value;
  }

 private:
  static constexpr int kSlotBits = 12;
  struct Entry {
    uint64_t x = 0;  // bits of the operands; a fresh slot holds (+0, +0)
    uint64_t y = 0;
    double value = 1;  // pow(x, +0) and exp(+0) are exactly 1
  };
  static std::size_t slot(uint64_t xb, uint64_t yb) {
    const uint64_t h = (xb ^ (yb * 0x9E3779B97F4A7C15ULL)) * 0xD6E8FEB86659FD93ULL;
    return static_cast<std::size_t>(h >> (64 - kSlotBits));
  }
  std::array<Entry, std::size_t{1} << kSlotBits> slots_{};
};

struct PowFunction {
  double operator()(double x, double y) const { return std::pow(x, y); }
};
struct ExpFunction {
  double operator()(double x, double) const { return std::exp(x); }
};

// pow(x, y).
using PowMemo = MathMemo<PowFunction>;

// exp(x).
class ExpMemo {
 public:
  double operator()(double x) { return memo_(x, 0.0); }

 private:
  MathMemo<ExpFunction> memo_;
};

}  // namespace stormcalc

// std::pow with its results remembered. The power terms of the cell
// formulas take their bases from a handful of slopes, lengths and areas that
// repeat over the cells of a watershed, so a cell mostly finds its power
// already worked. A remembered result is the one std::pow gave for the very
// same operands, so the values are bit for bit those of a fresh call.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace stormcalc {

class PowMemo {
 public:
  double operator()(double x, double y) {
    const uint64_t xb = std::bit_cast<uint64_t>(x);
    const uint64_t yb = std::bit_cast<uint64_t>(y);
    Entry& e = slots_[slot(xb, yb)];
    if (e.x != xb || e.y != yb) e = {xb, yb, std::pow(x, y)};
    return e.value;
  }

 private:
  static constexpr int kSlotBits = 12;
  struct Entry {
    uint64_t x;
    uint64_t y;
    double value;
  };
  static std::size_t slot(uint64_t xb, uint64_t yb) {
    const uint64_t h = (xb ^ (yb * 0x9E3779B97F4A7C15ULL)) * 0xD6E8FEB86659FD93ULL;
    return static_cast<std::size_t>(h >> (64 - kSlotBits));
  }
  // A fresh slot holds the power of +0 to the +0.
  std::array<Entry, std::size_t{1} << kSlotBits> slots_ = [] {
    std::array<Entry, std::size_t{1} << kSlotBits> fresh{};
    const double zero = 0.0;
    for (Entry& e : fresh) e.value = std::pow(zero, zero);
    return fresh;
  }();
};

}  // namespace stormcalc

// The remembered powers and exponentials must give exactly what a fresh call
// gives, whatever was asked before: the same bits for every operand pair.
#include "run/math_memo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace stormcalc {
namespace {

uint64_t bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct PowCase {
  const char* name;
  double x;
  double y;
};

TEST(MathMemo, PowGivesTheBitsOfStdPowForSpecialOperands) {
  const PowCase cases[] = {
      {"zero to zero, the fresh slot", 0.0, 0.0},
      {"negative zero to zero", -0.0, 0.0},
      {"positive zero to minus one", 0.0, -1.0},
      {"negative zero to minus one", -0.0, -1.0},
      {"negative base, odd whole exponent", -2.0, 3.0},
      {"negative base, fractional exponent", -2.0, 0.5},
      {"not a number", kNaN, 0.8},
      {"infinite base", kInf, 0.4},
      {"slope fraction", 0.0375, 0.4},
      {"length to m + 1", 660.0, 1.5},
  };
  PowMemo pow;
  // Twice over: the second round finds the results remembered.
  for (int round = 0; round < 2; ++round) {
    for (const PowCase& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(bits(pow(c.x, c.y)), bits(std::pow(c.x, c.y)));
    }
  }
}

TEST(MathMemo, ManyOperandsSharingSlotsGiveFreshResults) {
  // Far more pairs than slots, repeated in a shuffled order, so that slots
  // are taken over and asked again for earlier operands.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> base(0.0, 1000.0);
  const double exponents[] = {0.8, 0.5, 0.4, 1.5, 1.4, 1.3, 1.2, -0.2};
  std::vector<std::pair<double, double>> pairs;
  for (int k = 0; k < 20000; ++k) {
    pairs.emplace_back(base(random), exponents[static_cast<std::size_t>(k) % std::size(exponents)]);
  }
  PowMemo pow;
  ExpMemo exp;
  for (int round = 0; round < 3; ++round) {
    std::shuffle(pairs.begin(), pairs.end(), random);
    for (const auto& [x, y] : pairs) {
      ASSERT_EQ(bits(pow(x, y)), bits(std::pow(x, y))) << x << "^" << y;
      ASSERT_EQ(bits(exp(-x / 100.0)), bits(std::exp(-x / 100.0))) << x;
    }
  }
}

TEST(MathMemo, ExpGivesTheBitsOfStdExpForSpecialOperands) {
  const PowCase cases[] = {
      {"zero, the fresh slot", 0.0, 0},
      {"negative zero", -0.0, 0},
      {"overflow", 1000.0, 0},
      {"underflow", -1000.0, 0},
      {"minus infinity", -kInf, 0},
      {"not a number", kNaN, 0},
      {"decay of a runoff depth", -0.37, 0},
  };
  ExpMemo exp;
  for (int round = 0; round < 2; ++round) {
    for (const PowCase& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(bits(exp(c.x)), bits(std::exp(c.x)));
    }
  }
}

}  // namespace
}  // namespace stormcalc

#include "cell_areas.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace wsprep {

std::vector<int> sixty_fourths(const std::vector<double>& fractions) {
  const size_t n = fractions.size();
  std::vector<int> k(n);
  std::vector<double> rest(n);
  double exact = 0;
  long long given = 0;
  for (size_t i = 0; i < n; ++i) {
    const double e = fractions[i] * kSixtyFourths;
    k[i] = std::clamp(static_cast<int>(std::floor(e)), 1, kSixtyFourths);
    rest[i] = e - k[i];
    exact += e;
    given += k[i];
  }
  const long long target = std::max<long long>(static_cast<long long>(n), std::llround(exact));
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Cells whose share was cut most get the units still to give; those given
  // most above their share lose the units given too many.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return rest[a] > rest[b]; });
  for (size_t j = 0; given < target && j < n; ++j)
    if (k[order[j]] < kSixtyFourths) ++k[order[j]], ++given;
  for (size_t j = n; given > target && j-- > 0;)
    if (k[order[j]] > 1) --k[order[j]], --given;
  return k;
}

std::vector<int> division_codes(int k) {
  if (k >= kSixtyFourths) return {0};
  const int a = k / 16, b = k % 16 / 4, c = k % 4;
  std::vector<int> codes;
  for (int i = 1; i <= a; ++i) codes.push_back(100 * i);
  for (int j = 1; j <= b; ++j) codes.push_back(100 * (a + 1) + 10 * j);
  for (int m = 1; m <= c; ++m) codes.push_back(100 * (a + 1) + 10 * (b + 1) + m);
  return codes;
}

double division_share(int code) {
  if (code % 10) return 1.0 / 64;
  if (code % 100) return 1.0 / 16;
  if (code) return 1.0 / 4;
  return 1.0;
}

}  // namespace wsprep

/*
 * Turns numbers into right-aligned text for fixed-width columns, giving up decimals first, then
 * the leading blank, before resorting to scientific notation.
 */
#include "fixed_fields.h"

#include <cmath>
#include <cstdio>

#include "terrain_error.h"

namespace terrain {
namespace {

std::string right_aligned(const char* text) {
  std::string s(text);
  if (s.size() < kFieldWidth) s.insert(0, kFieldWidth - s.size(), ' ');
  return s;
}

}  // namespace

std::string int_field(long long v) {
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%lld", v);
  // A count too long for its columns would shift every field after it.
  if (n > kFieldWidth) return real_field(static_cast<double>(v), 0);
  return right_aligned(buf);
}

std::string real_field(double v, int decimals, const FieldPlace& at) {
  char buf[64];
  if (!std::isfinite(v)) {
    std::snprintf(buf, sizeof buf, "%g", v);
    const std::string place = at.table.empty()
                                  ? std::string("a table value")
                                  : std::string(at.table) + ": the " + std::string(at.item) +
                                        " of " + std::string(at.row);
    throw TerrainError(place + " is not a finite number (" + buf + ")");
  }
  int n = 0;
  for (int dec = decimals; dec >= 0; --dec) {
    // A text of exactly 8 characters is passed over to keep a leading blank: 12345.678 with 3
    // decimals shrinks from 9 characters to 8 to 7, giving " 12345.7".
    n = std::snprintf(buf, sizeof buf, "%.*f", dec, v);
    if (n < kFieldWidth) return right_aligned(buf);
  }
  // Here n is the length without decimals: 12345678 fills the field with no blank, while 123456789
  // goes on to become " 1.2e+08".
  if (n == kFieldWidth) return buf;
  std::snprintf(buf, sizeof buf, "%.1e", v);
  return right_aligned(buf);
}

}  // namespace terrain

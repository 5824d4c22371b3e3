// Line mechanics of the engine's text inputs: line ends, the fixed piece
// length, and scanf-like values where a missing or malformed value leaves its
// field unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "run/line_scan.h"
#include "run/line_source.h"

namespace stormcalc {
namespace {

std::vector<std::string> pieces(const std::string& text, std::size_t max_chars) {
  testing::MemoryFile file(text);
  LineSource source(file.get());
  std::vector<std::string> out;
  while (source.next(max_chars)) {
    out.emplace_back(source.line());
  }
  return out;
}

TEST(LineSource, AcceptsEveryLineEnd) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(pieces("a b\nc\n", 148), (Lines{"a b", "c"}));
  EXPECT_EQ(pieces("a b\r\nc\r\n", 148), (Lines{"a b", "c"}));
  EXPECT_EQ(pieces("a b\rc\r", 148), (Lines{"a b", "c"}));
  EXPECT_EQ(pieces("a\r\n\r\nb", 148),
            (Lines{"a", "", "b"}));  // empty line kept, last line unended
  EXPECT_EQ(pieces("", 148), Lines{});
}

TEST(LineSource, LongLineRemainderIsTheNextLine) {
  // A piece holds at most max_chars characters, its line end counting as one.
  using Lines = std::vector<std::string>;
  EXPECT_EQ(pieces("abcdefgh\nij\n", 4), (Lines{"abcd", "efgh", "", "ij"}));
  EXPECT_EQ(pieces("abc\nij\n", 4), (Lines{"abc", "ij"}));
  // A CRLF split by the piece boundary is still one line end.
  EXPECT_EQ(pieces("abcd\r\nx\n", 4), (Lines{"abcd", "", "x"}));
  std::string long_line(300, '7');
  auto split = pieces(long_line + "\n", 148);
  ASSERT_EQ(split.size(), 3u);
  EXPECT_EQ(split[0].size(), 148u);
  EXPECT_EQ(split[1].size(), 148u);
  EXPECT_EQ(split[2].size(), 4u);
}

struct ScanCase {
  const char* line;
  int converted;
  int32_t i1, i2;
  float f1;
};

void PrintTo(const ScanCase& c, std::ostream* os) {
  *os << '"' << c.line << '"';
}

// Format "%d%d%f", fields starting at -1 -1 -1.
class ScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, ConvertsUntilTheFirstMismatch) {
  const ScanCase& c = GetParam();
  int32_t i1 = -1, i2 = -1;
  float f1 = -1;
  LineScan scan(c.line);
  scan.whole(i1).whole(i2).real(f1);
  EXPECT_EQ(scan.converted(), c.converted) << c.line;
  EXPECT_EQ(i1, c.i1) << c.line;
  EXPECT_EQ(i2, c.i2) << c.line;
  EXPECT_FLOAT_EQ(f1, c.f1) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Values, ScanTable,
    ::testing::Values(ScanCase{"3 4 2.5", 3, 3, 4, 2.5f},
                      ScanCase{"\t3\t\t4   2.5  ", 3, 3, 4, 2.5f},  // tabs between values
                      ScanCase{"3 4", 2, 3, 4, -1},                 // missing value unchanged
                      ScanCase{"", 0, -1, -1, -1},                  // empty line
                      ScanCase{"3 x 2.5", 1, 3, -1, -1},            // non-numeric stops the scan
                      ScanCase{"3 4.5 2.5", 3, 3, 4, 0.5f},    // %d stops at '.', %f takes ".5"
                      ScanCase{"+3 -4 +1e2", 3, 3, -4, 100},   // signs and exponent
                      ScanCase{"3 4 -.25x", 3, 3, 4, -0.25f},  // trailing text ignored
                      ScanCase{"3 4 +-1", 2, 3, 4, -1},        // double sign is no number
                      ScanCase{"99999999999 -99999999999 1e60", 3, 2147483647, -2147483647 - 1,
                               std::numeric_limits<float>::infinity()}));

TEST(LineScan, RealsMatchTheCLibrary) {
  // Every decimal form the input files use reads as the C library reads it,
  // to the bit.
  uint64_t x = 88172645463325252ULL;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  char text[64];
  for (int k = 0; k < 20000; ++k) {
    int digits = static_cast<int>(next() % 12);
    int decimals = static_cast<int>(next() % 12);
    std::snprintf(text, sizeof text, "%s%.*f", next() % 2 ? "-" : "", decimals,
                  static_cast<double>(next() % 1000000000000ULL) / std::pow(10.0, digits));
    if (k % 7 == 0) std::snprintf(text, sizeof text, "%.3e", static_cast<double>(next() % 100000));
    float mine = -1;
    LineScan(text).real(mine);
    EXPECT_EQ(mine, std::strtof(text, nullptr)) << text;
  }
}

TEST(LineScan, NulEndsTheLine) {
  std::string line("5 6", 3);
  line += std::string("\0 7", 3);
  int32_t a = 0, b = 0, c = 0;
  LineScan(line).whole(a).whole(b).whole(c);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(c, 0);
}

TEST(LineScan, WordsAndSkippedValues) {
  char storm[4] = {};
  std::string name = "old";
  float f = 0;
  // A label word is skipped; an overlong word is cut to its field.
  LineScan("LABEL 7 IIIA atrazine 1.5").skip_word().skip_whole().word(storm, 3).word(name).real(f);
  EXPECT_STREQ(storm, "III");
  EXPECT_EQ(name, "atrazine");
  EXPECT_FLOAT_EQ(f, 1.5f);
  // %*s on an empty line converts nothing, so the values after it stay.
  float g = 9;
  LineScan("").skip_word().real(g);
  EXPECT_FLOAT_EQ(g, 9);
}

}  // namespace
}  // namespace stormcalc

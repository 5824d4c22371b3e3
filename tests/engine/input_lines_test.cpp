// Line mechanics of the engine's text inputs: line ends, the fixed piece
// length, and scanf-like values where a missing or malformed value leaves its
// field unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "input/line_pieces.h"
#include "input/line_scan.h"
#include "input/line_source.h"
#include "run/worker_group.h"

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

// The pieces of a text held in memory, cut by several threads, are those a
// plain line-by-line read gives: every kind of line end, ends that fall on a
// thread's boundary, lines longer than a piece, and a text that stops inside
// a line (more to come) or at its end.
TEST(PieceList, ThreadsCutTheTextAsAPlainReadDoes) {
  struct Text {
    const char* name;
    std::string text;
  };
  auto mixed = [](uint32_t seed, const char* ends) {
    std::string text;
    uint32_t x = seed;
    const std::size_t kinds = std::strlen(ends);
    while (text.size() < (std::size_t{200} << 10)) {
      x = x * 1103515245u + 12345u;
      const std::size_t length = (x >> 16) % 7 == 0 ? 140 + (x >> 8) % 300 : (x >> 8) % 40;
      text += std::string(length, static_cast<char>('a' + (x >> 4) % 26));
      const char end = ends[(x >> 20) % kinds];
      text += end == 'D' ? std::string("\r\n") : std::string(1, end);
    }
    return text + "tail";
  };
  const Text texts[] = {
      {"LF only", mixed(1, "\n")},
      {"CRLF only", mixed(2, "D")},
      {"lone CR", mixed(3, "\r")},
      {"every end mixed", mixed(4, "\n\rD")},
      {"one long line", std::string(100000, 'x')},
      {"empty lines", std::string(70000, '\n') + std::string(70000, '\r')},
  };
  struct Cut {
    std::string line;
    bool line_end;
    bool operator==(const Cut&) const = default;
  };
  for (const Text& t : texts) {
    testing::MemoryFile file(t.text);
    LineSource plain(file.get());
    std::vector<Cut> expected;
    while (plain.next(148)) expected.push_back({std::string(plain.line()), plain.had_line_end()});
    for (int threads : {1, 3, 8}) {
      WorkerGroup group(threads);
      PieceList list;
      list.split(t.text.data(), 0, t.text.size(), true, 148, group);
      std::vector<Cut> got;
      PieceList::Position p = list.begin();
      for (; !list.at_end(p); list.advance(p, 1)) {
        const Piece& piece = list.at(p);
        got.push_back({t.text.substr(piece.start, piece.length), piece.line_end});
      }
      EXPECT_TRUE(got == expected) << t.name << ", " << threads << " threads";
      EXPECT_EQ(list.taken_to(), t.text.size()) << t.name;

      // Before the end of the input the pieces stop at the last line end
      // the text decides: a CR at the very end waits for its next byte.
      const std::string cut = t.text.substr(0, t.text.size() - 2) + "\r";
      PieceList part;
      part.split(cut.data(), 0, cut.size(), false, 148, group);
      std::vector<Cut> taken;
      for (PieceList::Position q = part.begin(); !part.at_end(q); part.advance(q, 1)) {
        taken.push_back({cut.substr(part.at(q).start, part.at(q).length), part.at(q).line_end});
      }
      ASSERT_GE(taken.size() + 2, expected.size()) << t.name;
      EXPECT_TRUE(std::equal(taken.begin(), taken.end(), expected.begin())) << t.name;
      const PieceAt left = piece_at(cut.data(), part.taken_to(), cut.size(), true, 148);
      EXPECT_TRUE(left.found && left.piece.line_end && left.next == cut.size())
          << t.name << ", " << threads << " threads";
    }
  }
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

// Random numeric words: signs, digit runs of every length around the
// eight-character steps, fractions, exponents, hexadecimal, inf/nan, and
// stray characters where a number may go on or stop.
class NumberWords {
 public:
  std::string next_word() {
    std::string w;
    switch (pick(8)) {
      case 0:
        w = pick_of({"", "-", "+", "+-", "--"});
        break;
      case 1:
      case 2:
        w = "-";
        break;
      default:
        break;
    }
    switch (pick(10)) {
      case 0:
        w += pick_of({"inf", "INF", "Infinity", "infinit", "nan", "NaN", "nan(12)", "nan(", "in"});
        break;
      case 1:
        w += pick_of({"0x", "0X"}) + digits(pick(4), "0123456789abcdefABCDEF");
        if (pick(2)) w += "." + digits(pick(4), "0123456789abcdef");
        if (pick(2)) w += pick_of({"p", "P", "p-", "p+"}) + digits(pick(3));
        break;
      default:
        w += digits(pick(12));
        if (pick(4) != 0) w += "." + digits(pick(12));
        if (pick(6) == 0) w += pick_of({"e", "E", "e-", "e+"}) + digits(pick(3));
        break;
    }
    if (pick(4) == 0) w += pick_of({".", "e", "x", "5", "a", "-", ",", "\t1"});
    return w;
  }

  std::string digits(int count, const char* from = "0123456789") {
    std::string s;
    const std::size_t n = std::strlen(from);
    for (int k = 0; k < count; ++k) s += from[pick(static_cast<int>(n))];
    return s;
  }

 private:
  int pick(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  std::string pick_of(std::initializer_list<const char*> options) {
    return *(options.begin() + pick(static_cast<int>(options.size())));
  }
  uint64_t next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 7;
    x_ ^= x_ << 17;
    return x_;
  }
  uint64_t x_ = 88172645463325252ULL;
};

// What the scan left of the line: the word after the value, or "" at the end.
std::string rest_after(LineScan& scan) {
  std::string rest;
  scan.word(rest);
  return rest;
}

std::string rest_after_c(const char* stop) {
  const std::string rest(stop);
  const std::size_t first = rest.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return rest.substr(first, rest.find_first_of(" \t", first) - first);
}

TEST(LineScan, RealsMatchTheCLibrary) {
  // Every word reads as strtof reads it, to the bit, and leaves the same rest.
  NumberWords words;
  for (int k = 0; k < 40000; ++k) {
    std::string text = words.next_word();
    // The value inside a line as well as at its end, with and without eight
    // characters after its start (read a word at a time when they are there).
    if (k % 3 == 1) text += " 7";
    if (k % 3 == 2) text += " 7 8 9 10 11";
    float mine = -1;
    LineScan scan(text);
    scan.real(mine);
    char* stop = nullptr;
    float theirs = std::strtof(text.c_str(), &stop);
    if (stop == text.c_str()) {
      EXPECT_EQ(scan.converted(), 0) << text;
      EXPECT_EQ(std::bit_cast<uint32_t>(mine), std::bit_cast<uint32_t>(-1.0f)) << text;
      continue;
    }
    EXPECT_EQ(std::bit_cast<uint32_t>(mine), std::bit_cast<uint32_t>(theirs)) << text;
    EXPECT_EQ(rest_after(scan), rest_after_c(stop)) << text;
  }
}

TEST(LineScan, WholesMatchTheCLibraryWithinInt32) {
  // %d reads as strtoll reads a decimal, held to the int32 range.
  NumberWords words;
  for (int k = 0; k < 40000; ++k) {
    std::string text = words.next_word();
    if (k % 3 == 0) text = words.digits(k % 24) + (k % 2 ? "" : " 7");  // long digit runs
    int32_t mine = -1;
    LineScan scan(text);
    scan.whole(mine);
    char* stop = nullptr;
    long long theirs = std::strtoll(text.c_str(), &stop, 10);
    if (stop == text.c_str()) {
      EXPECT_EQ(scan.converted(), 0) << text;
      EXPECT_EQ(mine, -1) << text;
      continue;
    }
    theirs = std::clamp<long long>(theirs, std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max());
    EXPECT_EQ(mine, theirs) << text;
    EXPECT_EQ(rest_after(scan), rest_after_c(stop)) << text;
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

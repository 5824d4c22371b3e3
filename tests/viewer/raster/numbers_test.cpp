/*
 * Covers the text helpers beneath the file readers: strict and lenient number parsing, the
 * shortest text for a single, and the clean-up and comparison of paths. parse_number refuses a
 * token unless all of it is a number, whereas leading_number takes what it can from the front and
 * falls back to 0.
 */
#include "raster/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "raster/paths.h"

namespace rillview {
namespace {

// A D exponent is read like E, so 2D-1 is 0.2. Underflow gives 0, but overflow is refused, as are
// nan, inf and hexadecimal.
TEST(ParseNumber, WholeTokenMustBeANumber) {
  struct Case {
    const char* token;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"12", 12.0},
      {"-1", -1.0},
      {"+3.5", 3.5},
      {".5", 0.5},
      {"7.", 7.0},
      {"1.5E+03", 1500.0},
      {"2D-1", 0.2},
      {"1e-400", 0.0},
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1,5", std::nullopt},
      {"12abc", std::nullopt},
      {"1e", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"1e999", std::nullopt},
      {"0x10", std::nullopt},
      {"\x01\xff", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(parse_number(c.token), c.value);
  }
}

// The integer is rounded down, not toward zero: -1.5 gives -2. An exponent without digits is left
// out, so "1e" reads as 1.
TEST(LeadingNumber, TakesTheLeadingNumericPart) {
  struct Case {
    const char* text;
    double value;
    long long integer;
  };
  const Case cases[] = {
      {"  120  ", 120, 120}, {"120.9", 120.9, 120}, {"-1.5", -1.5, -2}, {"30 m", 30, 30},
      {"1e", 1, 1},          {"abc", 0, 0},         {"", 0, 0},         {"\t7,5", 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(leading_number(c.text), c.value);
    EXPECT_EQ(leading_integer(c.text), c.integer);
  }
  // A value too large for the integer type is held at its maximum, since converting it directly
  // would be undefined behaviour.
  EXPECT_EQ(integer_part(1e300), std::numeric_limits<long long>::max());
}

// The window toolkit puts the user's locale into the C library; a comma-decimal locale must not
// change how the project's files are read or numbers are written.
TEST(Numbers, IgnoreTheProcessLocale) {
  // Copied into a string because a later setlocale call may overwrite the text behind the returned
  // pointer.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  bool comma_locale = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (std::setlocale(LC_ALL, name)) {
      comma_locale = true;
      break;
    }
  }
  // A setlocale call that fails changes nothing, so skipping here leaves no locale to restore.
  if (!comma_locale) GTEST_SKIP() << "no comma-decimal locale installed";
  EXPECT_EQ(parse_number("2.5"), 2.5);
  EXPECT_EQ(parse_number("2,5"), std::nullopt);
  EXPECT_DOUBLE_EQ(leading_number("120.9"), 120.9);
  EXPECT_EQ(shortest_text(0.1f), "0.1");
  // The locale belongs to the whole process, so it is put back for later tests. The checks above
  // are EXPECTs, which lets a failure still reach this line.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(ShortestText, ReadsBackToTheSameSingle) {
  EXPECT_EQ(shortest_text(120.0f), "120");
  EXPECT_EQ(shortest_text(0.1f), "0.1");
  EXPECT_EQ(shortest_text(-1.0f), "-1");
}

// A drive letter is dropped and backslashes become slashes, so "c:\" is the root. A path typed as
// relative stays relative.
TEST(Paths, WorkDirFromTypedText) {
  struct Case {
    const char* typed;
    const char* dir;
  };
  const Case cases[] = {
      {" /Data/Basin1 ", "/Data/Basin1/"},  // case kept, blanks trimmed
      {"/data/basin1/", "/data/basin1/"},   // no second separator
      {"C:\\Data\\Basin1", "/Data/Basin1/"}, {"c:\\", "/"}, {"data\\sub", "data/sub/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(work_dir_from_text(c.typed), c.dir);
  }
}

TEST(Paths, SuffixesIgnoreCase) {
  EXPECT_TRUE(ends_with_nocase("/P/AGBOUND.OUT", "agbound.out"));
  EXPECT_TRUE(ends_with_nocase("x.Dat", ".dat"));
  // The text is shorter than the suffix, which must give false and not a read before its start.
  EXPECT_FALSE(ends_with_nocase("at", ".dat"));
  EXPECT_TRUE(equals_nocase("WS AVG.:", "ws avg.:"));
}

}  // namespace
}  // namespace rillview

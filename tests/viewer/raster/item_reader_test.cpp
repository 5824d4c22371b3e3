/*
 * Checks two ways of reading text held in a TextSource. ItemReader cuts it into comma or line
 * separated strings and keeps empty items, while NumberReader takes numbers separated by blanks,
 * commas or line ends and passes over empty places. Both are drained by calling next() until it
 * gives nothing; NumberReader then tells by its status whether the text ended or something
 * unreadable stopped it.
 */
#include "raster/item_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rillview {
namespace {

// An empty item is an optional holding "", which still counts as true, so the loop goes on past it
// and stops only when no item is left.
std::vector<std::string> items_of(const std::string& text) {
  TextSource source = TextSource::from_text(text);
  ItemReader reader(source);
  std::vector<std::string> items;
  while (auto item = reader.next()) items.push_back(*item);
  return items;
}

TEST(ItemReader, SplitsAtCommasAndLineEnds) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> items;
  };
  // The binary case passes its length of 4 explicitly; otherwise the string would end at the
  // leading zero byte.
  const std::vector<Case> cases = {
      {"commas and lines", "a,b\nc\n", {"a", "b", "c"}},
      {"leading blanks skipped, inner and trailing kept", "  120  , x y\n", {"120  ", "x y"}},
      {"CRLF, lone CR and no final line end", "1\r\n2\r3", {"1", "2", "3"}},
      {"empty line is an empty item", "1\n\n2\n", {"1", "", "2"}},
      {"comma at line end adds no item", "1,\n2,  \r\n3", {"1", "2", "3"}},
      {"empty item between commas", "1,,2", {"1", "", "2"}},
      {"quoted item holds commas and line ends", "\"a,b\",\"c\nd\"\n3", {"a,b", "c\nd", "3"}},
      {"text after the closing quote dropped", "\"ab\"cd,e", {"ab", "e"}},
      {"unterminated quote runs to the end", "\"abc", {"abc"}},
      {"binary bytes are item text",
       std::string("\x00\xff,\x01", 4),
       {std::string("\x00\xff", 2), "\x01"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(items_of(c.text), c.items);
  }
}

TEST(NumberReader, ReadsFreeFormatNumbers) {
  TextSource source = TextSource::from_text(" 1, 2\t3\r\n\r\n-4.5e1 ,,\n");
  NumberReader numbers(source);
  std::vector<double> values;
  while (auto v = numbers.next()) values.push_back(*v);
  // The blank line and the two trailing commas add no values, and the end is still reported as a
  // normal end.
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3, -45}));
  EXPECT_EQ(numbers.status(), NumberStatus::end);
  EXPECT_TRUE(numbers.at_end());
}

// In "1 2,5a" the 1 and 2 are read, and 5a is then refused whole instead of giving 5. The thousand
// digits before an x check that a very long token is judged to its last character.
TEST(NumberReader, StopsAtGarbage) {
  for (const std::string& text : std::vector<std::string>{
           "1 x 2", "1 2,5a", std::string("1 \x00\x01", 4), "1 " + std::string(1000, '9') + "x"}) {
    TextSource source = TextSource::from_text(text);
    NumberReader numbers(source);
    EXPECT_EQ(numbers.next(), 1.0);
    double v = 0;
    while (numbers.next(v) == NumberStatus::ok) {
    }
    // Only the first ten characters are printed, which keeps the long digit case readable when it
    // fails.
    EXPECT_EQ(numbers.status(), NumberStatus::garbage) << text.substr(0, 10);
  }
}

}  // namespace
}  // namespace rillview

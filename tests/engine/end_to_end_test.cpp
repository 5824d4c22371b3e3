// stormcalc on the example watersheds, its results and GIS files compared
// with reviewed copies kept in tests/engine/golden/.
//
// Numbers are compared field by field: whole numbers exactly, printed
// decimals within one unit of their last printed digit (the digit a
// different rounding of the same value can change); words exactly. A
// difference names the file, the line and the field.
//
// After a deliberate change of the results, regenerate the copies with
//   RILL_REGENERATE_GOLDEN=1 build/release/tests/engine/end_to_end_test
// and review the difference line by line before committing it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace stormcalc {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

// A number as printed: its value and, for a decimal, the unit of its last
// digit (0 for a whole number). False for a word.
bool parse_number(const std::string& text, double& value, double& last_digit) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || text.find_first_of("nN") != std::string::npos) return false;
  const std::size_t dot = text.find('.');
  last_digit = dot == std::string::npos ? 0.0 : std::pow(10.0, -double(text.size() - dot - 1));
  return true;
}

// Differences of `actual` from `expected`, one text per field that differs.
std::vector<std::string> differences(const std::string& name, const std::string& expected,
                                     const std::string& actual) {
  std::vector<std::string> out;
  const auto want = lines_of(expected), got = lines_of(actual);
  if (want.size() != got.size()) {
    out.push_back(name + ": " + std::to_string(got.size()) + " lines, expected " +
                  std::to_string(want.size()));
  }
  for (std::size_t n = 0; n < std::min(want.size(), got.size()); ++n) {
    if (want[n] == got[n]) continue;
    const auto wf = fields_of(want[n]), gf = fields_of(got[n]);
    const std::string where = name + " line " + std::to_string(n + 1);
    if (wf.size() != gf.size()) {
      out.push_back(where + ": \"" + got[n] + "\", expected \"" + want[n] + "\"");
      continue;
    }
    for (std::size_t k = 0; k < wf.size(); ++k) {
      double w = 0, g = 0, wd = 0, gd = 0;
      const bool numbers = parse_number(wf[k], w, wd) && parse_number(gf[k], g, gd);
      const bool same = numbers ? wd == gd && std::fabs(w - g) <= wd * 1.0001 : wf[k] == gf[k];
      if (!same) {
        out.push_back(where + " field " + std::to_string(k + 1) + ": " + gf[k] + ", expected " +
                      wf[k]);
      }
    }
  }
  return out;
}

TEST(GoldenCompare, ToleratesOnlyTheLastPrintedDigit) {
  struct Case {
    const char* name;
    const char* expected;
    const char* actual;
    std::size_t differences;
  };
  const Case cases[] = {
      {"identical", "1 000 2.50 x\n", "1 000 2.50 x\n", 0},
      {"last digit", "1 000 2.50\n", "1 000 2.51\n", 0},
      {"two digits", "1 000 2.50\n", "1 000 2.52\n", 1},
      {"whole numbers exact", "17 000\n", "18 000\n", 1},
      {"other precision", "2.5\n", "2.50\n", 1},
      {"word", "FEEDLOT\n", "FEEDLOTS\n", 1},
      {"nan never matches", "0.00\n", "nan\n", 1},
      {"missing line", "a\nb\n", "a\n", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(differences("t", c.expected, c.actual).size(), c.differences) << c.name;
  }
}

// Runs the stormcalc program in a scratch folder on a copy of an example and
// compares (or, when regenerating, replaces) its reviewed results.
void expect_reviewed_results(const std::string& example, const std::string& name) {
  testing::ScratchDir dir;
  fs::copy(testing::example_path(example + "/" + name + ".dat"), name + ".dat");
  const std::string command =
      std::string(RILL_STORMCALC) + " " + name + ".dat 1 0 0 > console.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read_file("console.txt");
  const fs::path reviewed = fs::path(RILL_SOURCE_DIR) / "tests/engine/golden";
  const bool regenerate = std::getenv("RILL_REGENERATE_GOLDEN") != nullptr;
  for (const std::string suffix : {".nps", ".gis"}) {
    const std::string file = name + suffix;
    const std::string got = read_file(file);
    ASSERT_FALSE(got.empty()) << file;
    if (regenerate) write_file(reviewed / file, got);
    for (const std::string& d : differences(file, read_file(reviewed / file), got)) {
      ADD_FAILURE() << d;
    }
  }
}

TEST(EndToEnd, SmallExampleMatchesTheReviewedResults) {
  expect_reviewed_results("small", "small");
}

TEST(EndToEnd, FarmExampleMatchesTheReviewedResults) {
  expect_reviewed_results("farm", "farm");
}

}  // namespace
}  // namespace stormcalc

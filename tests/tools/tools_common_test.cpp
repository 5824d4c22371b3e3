// What the tools share: numbers from the command line and outputs renamed
// into place.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "command_line.h"
#include "replacement.h"
#include "working_dir_reader.h"

namespace fs = std::filesystem;

namespace {

// The message of the UsageError `parse` throws, or "" when it takes the text.
template <class Parse>
std::string refusal(Parse parse) {
  try {
    parse();
    return "";
  } catch (const tools::UsageError& e) {
    return e.what();
  }
}

}  // namespace

TEST(ToolsCommandLine, NumbersAreFiniteAndWholeNumbersInRange) {
  const struct {
    const char* name;
    const char* text;
    double value;
    std::string message;
  } reals[] = {
      {"a decimal", "3.5", 3.5, ""},
      {"an exponent", "-2e3", -2000, ""},
      {"not a number", "nan", 0, "--rain needs a finite number, not 'nan'"},
      {"infinity", "-inf", 0, "--rain needs a finite number, not '-inf'"},
      {"beyond a double", "1e400", 0, "--rain needs a finite number, not '1e400'"},
      {"text after it", "3in", 0, "--rain needs a finite number, not '3in'"},
      {"nothing", "", 0, "--rain needs a finite number, not ''"},
  };
  for (const auto& c : reals) {
    SCOPED_TRACE(c.name);
    double v = 0;
    EXPECT_EQ(refusal([&] { v = tools::to_double("--rain", c.text); }), c.message);
    if (c.message.empty()) {
      EXPECT_EQ(v, c.value);
    }
  }
  const struct {
    const char* name;
    const char* text;
    std::string message;
  } wholes[] = {
      {"the largest int", "2147483647", ""},
      {"one more", "2147483648", "--cell-size is out of range: '2147483648'"},
      {"a fraction", "1.5", "--cell-size needs a whole number, not '1.5'"},
      {"a blank before it", " 7", "--cell-size needs a whole number, not ' 7'"},
      {"nothing", "", "--cell-size needs a whole number, not ''"},
  };
  for (const auto& c : wholes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal([&] { tools::to_whole<int>("--cell-size", c.text); }), c.message);
  }
  EXPECT_EQ(refusal([] { tools::to_whole<uint64_t>("SEED", "-1"); }),
            "SEED needs a whole number, not '-1'");
}

// An output is written under a hidden name and appears only when committed;
// dropped, it leaves nothing. What runs that no longer run left of it goes
// first, with the side files a library made beside it; a live run's stays.
TEST(ToolsReplacement, OutputsAppearWholeAndLeftoversOfDeadRunsGo) {
  const fs::path dir = fs::path(testing::TempDir()) / ("replacement_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string me = std::to_string(::getpid());
  const std::string dead = "999999999";  // more than any PID the kernel gives
  const std::string live = "1";          // init runs as long as the machine does
  for (const std::string& name :
       {".a.dat.partial-" + dead, ".a.dat.partial-" + dead + ".aux.xml", ".a.dat.partial-" + live,
        ".partial-" + dead + "-b.gpkg", ".partial-" + dead + "-b.gpkg-journal",
        ".partial-" + live + "-b.gpkg", ".b.dat.partial-" + dead})
    std::ofstream(dir / name) << "left";
  std::ofstream(dir / "a.dat") << "old";
  {
    tools::Replacement a(dir / "a.dat");
    EXPECT_EQ(a.temp(), dir / (".a.dat.partial-" + me));
    std::ofstream(a.temp()) << "new";
    EXPECT_EQ(wd::slurp(dir / "a.dat"), "old") << "the old output stays until the commit";
    a.commit();
    tools::Replacement b(dir / "b.gpkg", tools::PartialName::kSuffixKept);
    EXPECT_EQ(b.temp(), dir / (".partial-" + me + "-b.gpkg"));
    std::ofstream(b.temp()) << "dropped";
  }
  EXPECT_EQ(wd::slurp(dir / "a.dat"), "new");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  EXPECT_EQ(names,
            (std::set<std::string>{"a.dat", ".a.dat.partial-" + live,
                                   ".partial-" + live + "-b.gpkg", ".b.dat.partial-" + dead}));
  fs::remove_all(dir);
}

#include "raster/demo_script.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace rillview {
namespace {

using DemoScript = testing::ScratchDir;
using namespace std::chrono_literals;

// Every picture name the show gives, up to a bound (a show of endless cycles never ends by itself).
std::vector<std::string> namesOf(DemoShow& show, std::size_t bound = 50) {
  std::vector<std::string> names;
  while (!show.finished() && names.size() < bound) {
    const auto name = show.nextPicture();
    if (!name) break;
    names.push_back(*name);
  }
  return names;
}

TEST(DemoShowOrder, CyclesAndCountsAsTheHeaderSays) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* name;
    const char* text;
    bool ok;
    Names names;
  };
  const Case cases[] = {
      {"two cycles of three",
       "3, 2, 0.15\nslide1.bmp\nslide2.bmp\n\"slide3.bmp\"\n",
       true,
       {"slide1.bmp", "slide2.bmp", "slide3.bmp", "slide1.bmp", "slide2.bmp", "slide3.bmp"}},
      {"fewer listed than announced", "3, 2, 0\na.bmp\nb.bmp\n", true, {"a.bmp", "b.bmp"}},
      {"fraction of a picture", "2.5, 1, 0\na\nb\nc\n", true, {"a", "b"}},
      {"more listed than announced", "1, 2, 0\na\nb\n", true, {"a", "a"}},
      {"no cycles", "2, 0, 0\na\nb\n", true, {}},
      {"no pictures, endless cycles", "0, 1e300, 0\na\n", true, {}},
      {"not a number counts as 0", "x, 1, 0\na\n", true, {}},
      {"nan cycles", "1, nan, 0\na\n", true, {}},
      {"header cut short", "2, 1", false, {}},
      {"empty", "", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoShow show = DemoShow::from_text(c.text);
    EXPECT_EQ(show.ok(), c.ok);
    EXPECT_EQ(namesOf(show), c.names);
    EXPECT_TRUE(show.finished());
    EXPECT_EQ(show.nextPicture(), std::nullopt);
  }
  // Endless cycles go on while the script lasts.
  DemoShow endless = DemoShow::from_text("1, 1e300, 0\na\n");
  EXPECT_EQ(namesOf(endless, 5), Names(5, "a"));
  EXPECT_FALSE(endless.finished());
}

TEST(DemoShowTiming, EachPictureStaysItsSecondsInShortSteps) {
  const auto t0 = DemoShow::Clock::now();
  const DemoShow show = DemoShow::from_text("1, 1, 0.15\na\n");
  EXPECT_EQ(show.wait().count(), 0.15);
  EXPECT_EQ(show.pollFor(t0, t0), kDemoPollMs);
  EXPECT_EQ(show.pollFor(t0, t0 + 120ms), 30);
  EXPECT_EQ(show.pollFor(t0, t0 + 150ms), std::nullopt);
  EXPECT_EQ(show.pollFor(t0, t0 + 149700us), 0);  // what is left, in whole milliseconds
  // A wait beyond any count of milliseconds still waits in steps.
  EXPECT_EQ(DemoShow::from_text("1, 1, 1e300\na\n").pollFor(t0, t0), kDemoPollMs);
  // A wait that is negative or no number is none.
  for (const char* text : {"1, 1, -2\na\n", "1, 1, nan\na\n", "1, 1, inf\na\n"}) {
    SCOPED_TRACE(text);
    const DemoShow none = DemoShow::from_text(text);
    EXPECT_EQ(none.wait().count(), 0);
    EXPECT_EQ(none.pollFor(t0, t0), std::nullopt);
  }
}

TEST_F(DemoScript, EachCycleReadsTheFileAgain) {
  write("demo.inp", "2, 2, 0\na.bmp\nb.bmp\n");
  DemoShow show(path("demo.inp"));
  ASSERT_TRUE(show.ok());
  EXPECT_EQ(show.nextPicture(), "a.bmp");
  EXPECT_EQ(show.nextPicture(), "b.bmp");
  write("demo.inp", "9, 9, 9\nc.bmp\nd.bmp\n");
  // The second cycle takes the names the file holds now, the counts it began with.
  EXPECT_EQ(namesOf(show), (std::vector<std::string>{"c.bmp", "d.bmp"}));
  EXPECT_FALSE(DemoShow(path("missing.inp")).ok());
}

}  // namespace
}  // namespace rillview

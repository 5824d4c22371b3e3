// The verification tables: the small example against its reviewed copies,
// the field rules of the columns, and the switches of DEBUG.FLG.
//
// The reviewed copies live in tests/engine/tables/. After a deliberate change
// of the tables, regenerate them with
//   RILL_REGENERATE_TABLES=1 build/release/tests/engine/verification_tables_test
// and review the difference line by line before committing it.
#include "output/verification_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "model/driver.h"
#include "run/run.h"

namespace stormcalc {
namespace {

namespace fs = std::filesystem;
using testing::lines_of;
using testing::read_file;
using testing::write_file;

// A page line's date is the run's own: compared by its shape only.
bool is_date_line(const std::string& line) {
  const std::string bare = line.empty() || line[0] != '\f' ? line : line.substr(1);
  return bare.size() == 24 && bare[3] == ' ' && bare[7] == ' ' && bare[13] == ':' &&
         bare[16] == ':';
}

// DEBUG.FLG with the three tables on and nothing else.
std::string all_tables_flags() {
  std::string text = "1\n2\n3\n4\n5\n6\n7\n";
  for (int a = 1; a <= 6; ++a)
    text += "A" + std::to_string(a) + " t " + (a <= 3 ? "1" : "0") + "\n";
  text += "14\n15\n16\n17\n";
  for (int b = 1; b <= 9; ++b) text += "B s 0\n";
  text += "27\n28\n29\n30\n";
  for (int c = 1; c <= 32; ++c) text += "C r 0\n";
  return text;
}

int run_engine(Run& run, std::vector<std::string> args) {
  args.insert(args.begin(), "stormcalc");
  testing::Console console(run);
  return testing::exit_status([&] { return run_stormcalc(run, args); });
}

class Tables : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
};

TEST_F(Tables, SmallExampleMatchesTheReviewedCopies) {
  fs::copy(testing::example_path("small/small.dat"), "small.dat");
  write_file("DEBUG.FLG", all_tables_flags());
  stormcalc::Run run;
  ASSERT_EQ(run_engine(run, {"small.dat", "0"}), 0);
  // Only the run's own files are left in the current directory.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DEBUG.FLG", "error.log", "small.dat", "small.nps",
                                             "small.vt1", "small.vt2", "small.vt3"}));

  const fs::path reviewed = fs::path(RILL_SOURCE_DIR) / "tests/engine/tables";
  const bool regenerate = std::getenv("RILL_REGENERATE_TABLES") != nullptr;
  for (const char* name : {"small.vt1", "small.vt2", "small.vt3"}) {
    const std::string got = read_file(name);
    if (regenerate) write_file(reviewed / name, got);
    const std::vector<std::string> expected = lines_of(read_file(reviewed / name));
    const std::vector<std::string> actual = lines_of(got);
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (std::size_t k = 0; k < actual.size(); ++k) {
      if (is_date_line(expected[k])) {
        EXPECT_TRUE(is_date_line(actual[k])) << name << " line " << k + 1 << ": " << actual[k];
      } else {
        EXPECT_EQ(actual[k], expected[k]) << name << " line " << k + 1;
      }
    }
  }
}

// The rows of a water table of three cells, from values set by hand.
TEST(TableColumns, EachValueTakesTenCharactersAndEmptyRowsShowBlanks) {
  VerificationState s;
  s.date = "Thu Mar 16 09:05:03 2004";
  for (int i = 1; i <= 3; ++i) {
    WaterTableColumn& c = s.water[static_cast<std::size_t>(i)];
    c.cell_number = i;
    c.total_cell_area = 10;
    c.receiving_cell = i + 1;
  }
  s.water[2].feedlot_area = 0.25f;  // a share once completed
  s.water[3].next_routing_cell = 2;
  s.water[1].overland_length = 150;
  s.water[1].overland_time = 0.125f;
  s.water[2].overland_time = 0.5f;  // shows nothing without an overland length
  const std::vector<std::string> lines =
      lines_of(verification_table_text(s, kWaterTable, "w.dat", 3));
  auto row = [&lines](const std::string& label) {
    for (const std::string& l : lines) {
      if (l.rfind(label, 0) == 0) return l.substr(label.size());
    }
    return std::string("(no row)");
  };
  const std::string blank(10, ' ');
  EXPECT_EQ(row("  GROUP         VARIABLE               UNITS          "),
            "        1         2         3 ");
  EXPECT_EQ(row("               total cell area        acres..........."),
            "   10.000    10.000    10.000 ");
  EXPECT_EQ(row("               feedlot area           % of cell area.."),
            blank + "    0.250 " + blank);
  EXPECT_EQ(row("               next routing cell      id.............."),
            blank + blank + "        2 ");
  EXPECT_EQ(row(" Overland      length                 feet............"),
            "   150.00 " + blank + blank);
  EXPECT_EQ(row("               travel time            hours..........."),
            "   0.1250 " + blank + blank);
  EXPECT_EQ(lines[0], "                      VERIFICATION TABLE NO. 1: Water");
  EXPECT_EQ(lines[2], "Watershed: w.dat");
  EXPECT_EQ(lines.back(), std::string(60, ' ') + "Page 1.");
}

TEST(TableColumns, SedimentPartitionsFollowCellOne) {
  VerificationState s;
  s.sediment[1].partitions = 2;
  s.sediment[1].transport[1].partition(2).deposition_number = 0.5f;
  s.sediment[2].transport[1].fall_velocity = 0.00123f;
  s.sediment[2].partitions = 3;  // more than cell 1: its third is not shown
  s.sediment[2].transport[1].partition(3).unit_discharge = 9.0f;
  const std::string text = verification_table_text(s, kSedimentTable, "w.dat", 2);
  const std::vector<std::string> lines = lines_of(text);
  int blocks = 0;
  for (const std::string& l : lines) {
    if (l.find("unit-wdth H2O dischrg") != std::string::npos) ++blocks;
  }
  EXPECT_EQ(blocks, 2 * 5);  // two partitions in each of the tables 2a to 2e
  EXPECT_NE(
      text.find(
          " 2           unit-wdth H2O dischrg           cfs/ft........    0.000     0.000 \n"
          "             unit-wdth trans capacity        lbs/sec/ft....    0.000     0.000 \n"),
      std::string::npos);
  EXPECT_NE(
      text.find(
          "             deposition number               non-dim....... 0.500000  0.000000 \n"),
      std::string::npos);
  EXPECT_NE(
      text.find(
          "             particle fall velocity          ft/sec........ 0.00e+00  1.23e-03 \n"),
      std::string::npos);
  EXPECT_EQ(text.find("9.000"), std::string::npos);
  // Six pages, each page line ending in a form feed; the header alone has no
  // partition rows.
  std::size_t pages = 0;
  for (std::size_t at = text.find(".\n\f"); at != std::string::npos;
       at = text.find(".\n\f", at + 1)) {
    ++pages;
  }
  EXPECT_EQ(pages, 6u);
  EXPECT_EQ(verification_table_text(s, kSedimentTable, "w.dat", 0).find("unit-wdth"),
            std::string::npos);
}

TEST(TableColumns, CompletedWaterValues) {
  struct Case {
    const char* name;
    WaterTableColumn in;
    float feedlot, impoundment, rate, volume, peak_hours;
  };
  WaterTableColumn plain;
  plain.total_cell_area = 10;
  plain.feedlot_area = 2.5f;
  plain.impoundment_area = 1;
  plain.drainage_area = 40;
  plain.peak_discharge = 40.3333f;
  plain.runoff_depth = 1.5f;
  plain.time_to_peak = 5400;
  WaterTableColumn unrouted;  // no drainage area, no cell area
  unrouted.feedlot_area = 1;
  const Case cases[] = {
      {"plain cell", plain, 0.25f, 0.1f, 1.0f, 5.0f, 1.5f},
      {"nothing to divide by", unrouted, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    WaterTableColumn w = c.in;
    complete_water_column(w);
    EXPECT_FLOAT_EQ(w.feedlot_area, c.feedlot) << c.name;
    EXPECT_FLOAT_EQ(w.impoundment_area, c.impoundment) << c.name;
    EXPECT_NEAR(w.peak_rate, c.rate, 1e-5) << c.name;
    EXPECT_FLOAT_EQ(w.runoff_volume, c.volume) << c.name;
    EXPECT_FLOAT_EQ(w.time_to_peak, c.peak_hours) << c.name;
  }
}

// DEBUG.FLG that is short, has overlong lines or is not text at all: the
// run goes through, and a table file exists only when its switch is on.
TEST_F(Tables, BadDebugFlagFiles) {
  fs::copy(testing::example_path("small/small.dat"), "small.dat");
  struct Case {
    const char* name;
    std::string flags;
    bool vt1, vt2, vt3;
  };
  std::string garbage;
  for (int k = 0; k < 4000; ++k) garbage += static_cast<char>((k * 37 + 11) % 256);
  const Case cases[] = {
      {"ends after A1", "1\n2\n3\n4\n5\n6\n7\nA1 water 1\n", true, false, false},
      {"empty", "", false, false, false},
      {"words without numbers keep A2 on", "x\nx\nx\nx\nx\nx\nx\nA1 w\nA2 s\nA3 c\n", false, true,
       false},
      // Line pieces without a second word give no number: the start values.
      {"overlong lines", std::string(5000, '1') + "\n" + std::string(300, '7'), false, true, false},
  };
  for (const Case& c : cases) {
    for (const char* f : {"small.vt1", "small.vt2", "small.vt3"}) fs::remove(f);
    write_file("DEBUG.FLG", c.flags);
    stormcalc::Run run;
    EXPECT_EQ(run_engine(run, {"small.dat", "0"}), 0) << c.name;
    EXPECT_EQ(fs::exists("small.vt1"), c.vt1) << c.name;
    EXPECT_EQ(fs::exists("small.vt2"), c.vt2) << c.name;
    EXPECT_EQ(fs::exists("small.vt3"), c.vt3) << c.name;
  }
  // Whatever garbage switches on, a table file exists exactly when its
  // switch is on.
  write_file("DEBUG.FLG", garbage);
  stormcalc::Run run;
  EXPECT_EQ(run_engine(run, {"small.dat", "0"}), 0);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(fs::exists("small.vt" + std::to_string(k)), run.trace.a(k)) << k;
  }
}

}  // namespace
}  // namespace stormcalc

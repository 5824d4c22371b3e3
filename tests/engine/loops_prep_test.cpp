// The preparation both cell loops give a cell, and the overland walk.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine_test_support.h"
#include "erosion/cell_prep.h"
#include "model/loops.h"
#include "routing/receiving_cells.h"
#include "run/run.h"
#include "run/storage.h"

namespace stormcalc {
namespace {

using testing::Console;
using testing::error_log_path;
using testing::read_file;

// One row of the area check. The digits of cell_division are read as hundreds, tens and ones for
// divisions 1, 2 and 3, so 123 means 1, 2, 3 and 20 means 0, 2, 0.
struct AreaCase {
  int cell_division;
  double share;  // of the base cell area
  int error_code;
};

TEST(CellPreparation, AreaAndDivisionCheckFollowTheSubdivisionDigits) {
  const AreaCase cases[] = {
      {0, 1.0, 0},        {100, 0.25, 0},     {120, 1.0 / 16, 0},
      {123, 1.0 / 64, 0}, {20, 1.0 / 16, 0},  {3, 1.0 / 64, 0},
      {444, 1.0 / 64, 0}, {570, 1.0 / 16, 2},  // digits 5 and 7: the later digit's code is reported
      {500, 0.25, 1},     {49, 1.0 / 64, 3},  {-5, 1.0, 3},
  };
  // The last digit that is not 0 sets the share: hundreds give 1/4, tens 1/16, ones 1/64, even
  // when the digits before it are 0. For 20 that makes 40 x 1/16 = 2.5. The area is worked out for
  // digits above 4 too, since the range check is a separate call.
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.cell_division);
    const CellDivision d = split_division(c.cell_division);
    EXPECT_DOUBLE_EQ(subdivided_area(40.0, d), 40.0 * c.share);
    EXPECT_EQ(division_error_code(d, subdivided_area(40.0, d), 40.0), c.error_code);
  }
  // With valid digits the areas themselves are checked: an area of 0 gives code 4. When the base
  // area is 0 as well, its code 5 is reported instead.
  EXPECT_EQ(division_error_code(split_division(0), 0.0, 1.0), 4);
  EXPECT_EQ(division_error_code(split_division(0), 0.0, 0.0), 5);
}

// A run of `n` cells draining 1 -> 2 -> ... -> n -> outside, all overland.
void make_chain(stormcalc::Run& run, int n) {
  create_cell_records(run, n);
  run.watershed.base_cell_area = 16.0f;
  run.watershed.hydrology_method = 1;
  for (int i = 1; i <= n; ++i) {
    COLLUMN_INFO& c = run.cell(i);
    c.col_number = i;
    // The last cell gets n + 1, the position that stands for the outside. Tests read run.cell(n +
    // 1) to see what arrives there.
    c.rec_cell = i + 1;
    c.channel.channel_indicator = 1;
    c.soil.soil_id = 2;
    c.slope.ave_land_slope = 2.5f;
    c.slope.slope_length = 100;
  }
}

// The land slope field can carry two values, curve number x 1000 + slope: 85002.5 splits into 85
// and 2.5, and 100003 into 100 and 3. Preparing a cell leaves the plain slope in the field.
TEST(CellPreparation, SeparatesTheBareSoilCurveNumberFromTheSlope) {
  stormcalc::Run run;
  make_chain(run, 3);
  run.cell(1).slope.ave_land_slope = 85002.5f;
  run.cell(2).slope.ave_land_slope = 85000.0f;  // slope 0 is worked as 0.1
  run.cell(3).slope.ave_land_slope = 100003.0f;
  const ReceivingMap map(run);
  Console console(run);
  const double t[] = {85, 85, 100};
  const float slope[] = {2.5f, 0.1f, 3.0f};
  for (int i = 1; i <= 3; ++i) {
    const PreparedCell p = prepare_cell(run, i, CellLoop::k1a, map);
    EXPECT_EQ(p.bare_curve_number, t[i - 1]);
    EXPECT_FLOAT_EQ(run.cell(i).slope.ave_land_slope, slope[i - 1]);
    // Puts the packed value back from what prepare_cell returned, so a later preparation of the
    // same cell can split it again.
    restore_land_slope(run, i, p);
  }
  EXPECT_FLOAT_EQ(run.cell(1).slope.ave_land_slope, 85002.5f);
  EXPECT_FLOAT_EQ(run.cell(3).slope.ave_land_slope, 100003.0f);
  // Each progress line ends in a carriage return without a newline, so on a terminal the next one
  // overwrites it.
  EXPECT_EQ(console.take(),
            "  1  ... Executing Loop#1a            \r"
            "  2  ... Executing Loop#1a            \r"
            "  3  ... Executing Loop#1a            \r");
}

// Covers three ways a receiving cell is resolved: an ordinary neighbour keeps its number, a
// sinkhole gets position 0, and everything past the last cell is folded onto position 5, whether
// it was given as 5 or as 9.
TEST(CellPreparation, SinkholeOutletAndInflowCounts) {
  stormcalc::Run run;
  make_chain(run, 4);
  run.cell(2).rec_cell = 2;  // drains into itself: a sinkhole
  run.cell(3).rec_cell = 9;  // beyond the last cell: outside
  // cell 1 -> 2, cell 4 -> 5 (outside)
  const ReceivingMap map(run);
  Console console(run);
  for (int i = 1; i <= 4; ++i) prepare_cell(run, i, CellLoop::k1a, map);
  EXPECT_EQ(run.cell(1).rec_cell_position, 2);
  EXPECT_EQ(run.cell(2).rec_cell_position, 0);
  EXPECT_EQ(run.cell(3).rec_cell_position, 5);
  EXPECT_EQ(run.cell(4).rec_cell_position, 5);
  EXPECT_EQ(run.outlet_cell, 4);               // the later outside drain wins
  EXPECT_EQ(run.cell(2).cells_flowing_in, 0);  // counted in loop 1b only

  run.trace.set_b(2, 1);
  // Drops the output of loop 1a, so the searches below see the text of loop 1b alone.
  console.take();
  for (int i = 1; i <= 4; ++i) prepare_cell(run, i, CellLoop::k1b, map);
  // Only cell 1 counts here; the sinkhole's drain into itself is not an inflow.
  EXPECT_EQ(run.cell(2).cells_flowing_in, 1);
  // Cells 3 and 4 both drain outside, and the record after the last cell counts them like any
  // other receiving cell.
  EXPECT_EQ(run.cell(5).cells_flowing_in, 2);
  const std::string text = console.take();
  EXPECT_NE(text.find("****\n1.3 CHECK FOR A SINKHOLE\nINPUTS: Column Number 2\n"
                      "OUTPUTS: SINKHOLE\n\n"),
            std::string::npos);
  EXPECT_NE(text.find("****\n1.4 SET UP THE OUTLET CELL\n"
                      "INPUTS: Number of Columns 4  Receiving Cell 5\n"
                      "OUTPUTS:  THIS IS THE OUTLET CELL\n\n"),
            std::string::npos);
  EXPECT_NE(text.find("****\n1.2 LOCATE RECEIVING CELL POSITION\nINPUTS: Column Number= 4\n"
                      "OUTPUTS: Receiving Cell = 5  Error Code 0 \n\n"),
            std::string::npos);
  // The count is printed as it stands after each cell, so 2 appears only once cell 4 has followed
  // cell 3.
  EXPECT_NE(text.find("****\n1.5 ADJUST CELLS FLOWING INTO CELL\nINPUTS: Receiving Cell 5\n"
                      "OUTPUTS: Number of Cells Flowing in 2\n"
                      "This number may change once the routing is complete!\n\n"),
            std::string::npos);
}

// Cases in which preparing cell 1 ends the run, each with a two-cell chain and an error log of its
// own. The leading :: picks the GoogleTest namespace, because plain testing means the project's
// helpers here.
class StopReport : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = error_log_path("loops_prep");
    // A log left by an earlier run must not be there when the test reads the file back.
    std::remove(log_.c_str());
    make_chain(run_, 2);
    run_.names.error_log = log_;
  }
  void TearDown() override { std::remove(log_.c_str()); }
  // Loop 1a's progress line for cell 1, printed before any stop of the cell.
  static constexpr const char* kProgress = "  1  ... Executing Loop#1a            \r";
  // Prepares cell 1 for loop 1a, which must stop the run with `message`.
  void expect_stop(const std::string& message) {
    // Built on each call, so it matches the run as the test has just changed it.
    const ReceivingMap map(run_);
    // The qualifier is needed: inside the fixture the member of the same name hides the helper.
    testing::expect_stop(
        run_, [&] { prepare_cell(run_, 1, CellLoop::k1a, map); }, message);
  }
  stormcalc::Run run_;
  std::string log_;
};

TEST_F(StopReport, DivisionCheckWritesTheCellDivisionReport) {
  run_.switches.error_check = 1;
  // Digits 5, 7 and 0 break the 0-4 range twice, but the report names only division 2. Its area is
  // 16 / 16 = 1 acre, because the tens digit is the last one in use.
  run_.cell(1).cell_division = 570;
  expect_stop(std::string(kProgress) + testing::kCheckErrorLog);
  EXPECT_EQ(read_file(log_),
            "Error Occured in the Cell Division routine!!\n"
            "Error occured while processing cell..1 \n"
            "Routine is located in loop 1. \n"
            "========================================================= \n\n"
            "ERROR #2    Division 2 not in the range 0-4 \n\n"
            "========================================================= \n"
            "Data Dump........\n"
            "INPUT:  Division 1     (flag):     5 \n"
            "        Division 2     (flag):     7 \n"
            "        Division 3     (flag):     0 \n"
            "        Base Cell Area (acres):    16.000000 \n\n"
            "OUTPUT: Area           (acres):    1.000000 \n"
            "        Area not terraced (acres): 1.000000 \n");
}

// Separates the two kinds of check: digit ranges matter only with error_check on, which this test
// leaves off, while a base area of 0 stops the run either way.
TEST_F(StopReport, BadDigitsPassWithoutTheCheckButNoAreaNeverDoes) {
  run_.cell(1).cell_division = 570;
  const ReceivingMap map(run_);
  Console console(run_);
  EXPECT_EQ(testing::exit_status([&] { prepare_cell(run_, 1, CellLoop::k1a, map); }), 0);

  // A base area of 0 would put NaN in every per-acre value: stopped and
  // reported even with data checks off.
  run_.watershed.base_cell_area = 0;
  expect_stop(std::string(kProgress) + testing::kCheckErrorLog);
  EXPECT_EQ(testing::report_error_lines(read_file(log_)),
            "ERROR #5    Base Cell Area is less than or equal to 0 \n\n");
}

TEST_F(StopReport, NegativeOrUnreadableLandSlopeStopsNamingTheCell) {
  run_.cell(1).slope.ave_land_slope = -2.5f;
  expect_stop(std::string(kProgress) +
              "\nERROR: Land slope in column 1 < 0.0 (-2.500000 percent)\n");

  // The message shows the slope part, -2.5, and not the packed number.
  run_.cell(1).slope.ave_land_slope = -85002.5f;  // a negative slope under a curve number
  expect_stop(std::string(kProgress) +
              "\nERROR: Land slope in column 1 < 0.0 (-2.500000 percent)\n");

  // NaN compares false with everything, so a test for slope < 0 cannot catch it and it has a
  // message of its own.
  run_.cell(1).slope.ave_land_slope = NAN;
  expect_stop(std::string(kProgress) + "\nERROR: Land slope in column 1 is not a number\n");
}

TEST(OverlandWalk, CarriesAreaThroughOverlandCellsOnly) {
  stormcalc::Run run;
  // 1 -> 2 -> 3 -> 4 -> outside; cells 1 to 3 have no channel, 4 has one.
  make_chain(run, 4);
  run.cell(4).channel.channel_indicator = 2;
  for (int i = 1; i <= 4; ++i) run.cell(i).cell_area = static_cast<float>(i);
  const ReceivingMap map(run);
  Console console(run);
  // Each walk adds the starting cell's area to the cells downstream of it, not to itself, with
  // inflow and outflow growing by 2.0 and 0.5 per unit of area.
  for (int i = 1; i <= 4; ++i) overland_walk(run, i, map, 2.0, 0.5);

  // Cell 2 gets 1, cell 3 gets 1 + 2 = 3 and cell 4 gets 1 + 2 + 3 = 6. The channel in cell 4 ends
  // the walks there.
  const double area[] = {0, 0, 1, 3, 6, 0};  // by position; the outside gets nothing via 4
  for (int p = 1; p <= 5; ++p) {
    SCOPED_TRACE(p);
    EXPECT_FLOAT_EQ(run.cell(p).routing.drainage_area, static_cast<float>(area[p]));
    EXPECT_DOUBLE_EQ(run.cell(p).routing.volume_in, 2.0 * area[p]);
    EXPECT_DOUBLE_EQ(run.cell(p).routing.volume_out, 0.5 * area[p]);
  }
  // Every walk that reaches the cell draining outside names it.
  EXPECT_EQ(console.take(), "4444");
}

// A walk that added the sinkhole to itself would push cell 2 above 1.0, and one that followed
// receiving cell 0 would have no cell to go to.
TEST(OverlandWalk, StopsAtSinkholesAndCellsWithoutReceivingCell) {
  stormcalc::Run run;
  make_chain(run, 3);
  run.cell(2).rec_cell = 2;  // sinkhole
  run.cell(3).rec_cell = 0;  // no receiving cell
  for (int i = 1; i <= 3; ++i) run.cell(i).cell_area = 1.0f;
  const ReceivingMap map(run);
  for (int i = 1; i <= 3; ++i) overland_walk(run, i, map, 1.0, 1.0);
  EXPECT_FLOAT_EQ(run.cell(2).routing.drainage_area, 1.0f);  // from cell 1 only
  EXPECT_FLOAT_EQ(run.cell(3).routing.drainage_area, 0.0f);
  EXPECT_FLOAT_EQ(run.cell(4).routing.drainage_area, 0.0f);
}

// Without a step limit this walk would never end. With two cells it takes two steps, first into
// cell 2 and then back into cell 1, so each gains the starting area once.
TEST(OverlandWalk, ACycleOfOverlandCellsEndsAfterNumCellsSteps) {
  stormcalc::Run run;
  make_chain(run, 2);
  run.cell(2).rec_cell = 1;  // 1 -> 2 -> 1 -> ...
  run.cell(1).cell_area = 1.0f;
  run.cell(2).cell_area = 1.0f;
  const ReceivingMap map(run);
  overland_walk(run, 1, map, 1.0, 1.0);
  EXPECT_FLOAT_EQ(run.cell(2).routing.drainage_area, 1.0f);
  EXPECT_FLOAT_EQ(run.cell(1).routing.drainage_area, 1.0f);
}

}  // namespace
}  // namespace stormcalc

// Overland durations: TR-55 sheet plus shallow flow, and OVRLD.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine_test_support.h"
#include "hydrology/overland_duration.h"

namespace stormcalc {
namespace {

namespace hyd = layout::cell_hydrology;
using testing::Console;
using testing::expect_stop;
using testing::make_run;

// Cell of 10 acres (width 660 ft), n = 0.15, slope length 200 ft, P = 3 in.
// Worked by hand from the TR-55 relations:
//   T_sheet = 0.007 (0.15 x 200)^0.8 / (3^0.5 s^0.4)
//   shallow length = 0.884 x 660 - 200 = 383.44 (headwater), 0.375 x 660 - 200 = 47.5 (inflow)
//   V = 16.1345 s^0.5, capped at 2; T_shallow = length / (V x 3600)
struct Tr55Case {
  const char* name;
  float slope;  // percent
  // 0 marks a headwater cell and selects the factor 0.884 in the shallow length; a count above 0,
  // here 3 and further down 1, selects 0.375.
  int cells_in;
  double time_sheet, shallow_length, v_uncapped, v_capped, time_shallow;
};

// The sheet time depends on the slope and not on cells_in, so the first two rows share it: 0.007 x
// 30^0.8 = 0.10636, over 1.73205 x 0.04^0.4 = 0.47796, gives 0.2225 h. At s = 0.01 the divisor
// falls to 0.27451 and the time rises to 0.3875 h.
const Tr55Case kTr55Cases[] = {
    // s = 0.04: V = 16.1345 x 0.2 = 3.2269, capped at 2.0; 383.44 / 7200 = 0.053256 h
    {"headwater_capped", 4.0f, 0, 0.222541, 383.44, 3.2269, 2.0, 0.0532556},
    // 47.5 / 7200 = 0.0065972 h
    {"inflow_capped", 4.0f, 3, 0.222541, 47.5, 3.2269, 2.0, 0.0065972},
    // s = 0.01: V = 1.61345 stays; 383.44 / (1.61345 x 3600) = 0.066015 h
    {"headwater_uncapped", 1.0f, 0, 0.387467, 383.44, 1.61345, 1.61345, 0.0660145},
};

TEST(Tr55OverlandDuration, SheetAndShallowTimesAndTheBinaryRecord) {
  for (const Tr55Case& k : kTr55Cases) {
    SCOPED_TRACE(k.name);
    // The qualified name is needed in a TEST body: the body is a member of a class derived from
    // the GoogleTest fixture, whose own member function Run would hide the type.
    stormcalc::Run run;
    make_run(run, 1);
    run.switches.binary_files = 1;
    run.cell(1).slope.ave_land_slope = k.slope;
    run.cell(1).cells_flowing_in = k.cells_in;
    const Tr55Overland r = TR55(run, 1);
    // An acre is 43,560 square feet, so 10 acres taken as a square are sqrt(435600) = 660 ft wide.
    EXPECT_NEAR(r.cell_width, 660.0, 1e-3);
    EXPECT_NEAR(r.time_sheet, k.time_sheet, 1e-5);
    EXPECT_NEAR(r.shallow_length, k.shallow_length, 1e-3);
    EXPECT_NEAR(r.velocity_uncapped, k.v_uncapped, 1e-5);
    EXPECT_NEAR(r.velocity_shallow, k.v_capped, 1e-6);
    EXPECT_NEAR(r.time_shallow, k.time_shallow, 1e-6);
    EXPECT_NEAR(r.duration, k.time_sheet + k.time_shallow, 1e-5);
    // Both velocities, before and after the cap, reach the cell hydrology record.
    EXPECT_FLOAT_EQ(run.binary.cell_hydrology.get_real(hyd::kTr55ShallowVelocityUncapped),
                    r.velocity_uncapped);
    EXPECT_FLOAT_EQ(run.binary.cell_hydrology.get_real(hyd::kTr55ShallowVelocity),
                    r.velocity_shallow);
    EXPECT_EQ(run.binary.cell_hydrology.get_int(hyd::kTr55CellsFlowingIn), k.cells_in);
    EXPECT_FLOAT_EQ(run.binary.cell_hydrology.get_real(hyd::kOverlandDuration), r.duration);
  }
}

// A slope length beyond the factor times the width gives a negative shallow length, which is
// neither clamped to 0 nor rejected. At the 2 ft/s cap it takes 152.5 / 7200 = 0.02118 h off the
// sheet time.
TEST(Tr55OverlandDuration, NegativeShallowLengthShortensTheDuration) {
  stormcalc::Run run;
  make_run(run, 1);
  run.cell(1).cells_flowing_in = 1;
  run.cell(1).slope.slope_length = 400;  // 0.375 x 660 - 400 = -152.5 ft
  const Tr55Overland r = TR55(run, 1);
  EXPECT_NEAR(r.shallow_length, -152.5, 1e-3);
  EXPECT_NEAR(r.time_shallow, -152.5 / 7200.0, 1e-7);
  EXPECT_LT(r.duration, r.time_sheet);
}

TEST(Tr55OverlandDuration, Traces) {
  stormcalc::Run run;
  make_run(run, 2);
  run.trace.set_b(9, 1);
  run.trace.set_c(31, 1);
  Console console(run);
  TR55(run, 2);
  // The same shallow length appears as 383 in the first block and as 383.440002, the float nearest
  // to 383.44, in the second. time_overland in the second block is the sheet time alone; the sum
  // of both parts shows only as the overland duration of the first.
  EXPECT_EQ(console.text(),
            "****\n"
            "1.9 Calculate Overland Duration -TR55\n"
            "INPUTS: overland mannings 0.150000  slope length 200(feet)\n"
            "        storm rainfall 3.000000(inches) land slope 4.000000(%) area 10.000000(acres)\n"
            "INTER:  shallow velocity 2.000000(ft/sec) shallow length 383(feet) cell width "
            "660.000000(feet)\n"
            "OUTPUTS:overland time 0.222541(hours) shallow time 0.053256(hours) overland "
            "duration 0.275797(hours)\n\n"
            "TR-55 routine: \n"
            "   Input:  2...col_number\n"
            "    Vars:  660.000000...cell_width   383.440002...shallow_length\n"
            "           2.000000...velocity_shallow  0.053256...time_shallow\n"
            "   Output: 0.222541...time_overland\n");
}

TEST(Tr55OverlandDuration, UnboundedTimesStopNamingTheCell) {
  struct BadCase {
    const char* name;
    float slope, rainfall, mannings;
    const char* message;
  };
  // A slope or rainfall of 0 would divide by zero, and a slope below 0 has no real fractional
  // power; these get messages of their own. The last two rows pass those checks and fail on the
  // result: (-30)^0.8 is NaN, and 3e38 with the root of 1e-30 in the divisor gives about 1e46 h,
  // beyond the float maximum of about 3.4e38.
  const BadCase cases[] = {
      {"flat", 0.0f, 3.0f, 0.15f,
       "ERROR: Land slope in column 3 is 0.000000(%); the TR-55 travel times need a slope above "
       "0\n"},
      {"negative_slope", -2.0f, 3.0f, 0.15f,
       "ERROR: Land slope in column 3 is -2.000000(%); the TR-55 travel times need a slope above "
       "0\n"},
      {"no_rain", 4.0f, 0.0f, 0.15f,
       "ERROR: Storm rainfall is 0.000000(inches); the TR-55 sheet-flow time of column 3 needs "
       "rainfall above 0\n"},
      {"negative_mannings", 4.0f, 3.0f, -0.15f,
       "ERROR: TR-55 overland duration in column 3 is not a finite number (overland mannings "
       "-0.150000, slope length 200(feet), cell area 10.000000(acres), land slope 4.000000(%))\n"},
      {"huge_values", 4.0f, 1e-30f, 3e38f,
       "ERROR: TR-55 overland duration in column 3 is not a finite number (overland mannings "
       "300000000549775575777803994281145270272.000000, slope length 200(feet), cell area "
       "10.000000(acres), land slope 4.000000(%))\n"},
  };
  for (const BadCase& k : cases) {
    SCOPED_TRACE(k.name);
    stormcalc::Run run;
    // The cell under test is the last of three, so a message that named a fixed column 1 would not
    // match.
    make_run(run, 3);
    run.cell(3).slope.ave_land_slope = k.slope;
    run.watershed.storm_rainfall = k.rainfall;
    run.cell(3).overland_mannings = k.mannings;
    expect_stop(
        run, [&] { TR55(run, 3); }, k.message);
  }
}

// OVRLD by hand: x = 0.5 log10 S - k, V = 10^x, capped at 2 ft/s unless the
// surface is paved (k = -0.18), duration = L / V.
TEST(Ovrld, VelocityCapAndPavedSurfaces) {
  struct Case {
    const char* name;
    float slope;
    int length;
    // Surface condition, subtracted in the exponent, so a larger value means slower flow.
    float k;
    double slope_used, x, v_uncapped, v, duration;
  };
  // The paved and capped rows differ by only 0.02 in k and both exceed 2 ft/s, which shows that
  // the value -0.18 lifts the cap, not just a negative k. In the last row 10^-399.7 lies below the
  // smallest double, about 4.9e-324, and 300 / 0 must not become an infinite duration.
  const Case cases[] = {
      // 0.5 x 0.60206 - 0.5 = -0.19897; 10^-0.19897 = 0.63246; 300 / 0.63246 = 474.34 s
      {"rough", 4.0f, 300, 0.5f, 4.0, -0.19897, 0.632456, 0.632456, 474.342},
      // x = 0.48103, V = 3.0271 kept for a paved surface: 99.10 s
      {"paved", 4.0f, 300, -0.18f, 4.0, 0.48103, 3.027122, 3.027122, 99.1040},
      // x = 0.50103, V = 3.1698 capped at 2.0: 150 s
      {"capped", 4.0f, 300, -0.2f, 4.0, 0.50103, 3.169786, 2.0, 150.0},
      // a flat slope becomes 0.01: x = -1 - 0.5, V = 0.031623, 9486.83 s
      {"flat", 0.0f, 300, 0.5f, 0.01, -1.5, 0.0316228, 0.0316228, 9486.83},
      // a velocity that underflows to 0 gives a duration of 0
      {"no_velocity", 4.0f, 300, 400.0f, 4.0, -399.699, 0.0, 0.0, 0.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    stormcalc::Run run;
    make_run(run, 1);
    run.switches.binary_files = 1;
    const OverlandFlow r = OVRLD(run, 1, k.slope, k.length, k.k);
    EXPECT_NEAR(r.slope, k.slope_used, 1e-6);
    // The looser tolerance fits the last row, whose exact exponent is 0.30103 - 400 = -399.69897.
    EXPECT_NEAR(r.log_velocity, k.x, 1e-3);
    EXPECT_NEAR(r.velocity_uncapped, k.v_uncapped, 1e-5);
    EXPECT_NEAR(r.velocity, k.v, 1e-5);
    EXPECT_NEAR(r.duration, k.duration, 0.01);
    // The record takes the slope after replacement: 0.01 for the flat row, not the 0 passed in.
    EXPECT_FLOAT_EQ(run.binary.cell_hydrology.get_real(hyd::kOvrldSlope), r.slope);
    EXPECT_FLOAT_EQ(run.binary.cell_hydrology.get_real(hyd::kOvrldVelocity), r.velocity);
    EXPECT_EQ(run.binary.cell_hydrology.get_int(hyd::kSlopeLength), k.length);
    // OVRLD gives seconds where TR55 gives hours, and both put their duration in this same field,
    // so its unit depends on the routine that ran.
    EXPECT_FLOAT_EQ(run.binary.cell_hydrology.get_real(hyd::kOverlandDuration), r.duration);
  }
}

TEST(Ovrld, TracesPrintTheReplacedSlope) {
  stormcalc::Run run;
  make_run(run, 1);
  run.trace.set_b(4, 1);
  run.trace.set_c(16, 1);
  Console console(run);
  // Both trace blocks show 0.010000 because the replacement precedes the printing. The duration is
  // 300 / 10^-1.5 = 9486.833 s.
  OVRLD(run, 1, 0.0f, 300, 0.5f);
  EXPECT_EQ(console.text(),
            "****\n"
            "1.10  OVERLAND FLOW CALULATION, USING TORVA\n"
            "INPUT: slope= 0.010000  Slope Length= 300 Surface Condition= 0.500000\n"
            "OUTPUT: Overland Flow Duration= 9486.833008\n\n"
            "OVRLD routine: \n"
            "   Input:   0.010000...slope   300...slope_length\n"
            "            0.500000...surface_condition\n"
            "   Output:  9486.833008...overland_flow_duration (seconds)\n");
}

TEST(Ovrld, NonFiniteInputsStopNamingTheCell) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float slope, k;
    const char* message;
  };
  // A NaN slope is not replaced by 0.01; the message still prints nan. An infinite slope on
  // pavement escapes the cap, and 300 / infinity would be a finite 0, so a check of the duration
  // alone would let it pass.
  const Case cases[] = {
      {"missing slope", nan, 0.5f,
       "ERROR: Overland flow duration in column 2 is not a finite number (slope nan, slope length "
       "300, surface condition 0.500000)\n"},
      {"missing surface condition", 4.0f, nan,
       "ERROR: Overland flow duration in column 2 is not a finite number (slope 4.000000, slope "
       "length 300, surface condition nan)\n"},
      {"infinite slope on pavement", inf, kPavedSurfaceCondition,
       "ERROR: Overland flow duration in column 2 is not a finite number (slope inf, slope length "
       "300, surface condition -0.180000)\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    stormcalc::Run run;
    make_run(run, 2);
    expect_stop(
        run, [&] { OVRLD(run, 2, k.slope, 300, k.k); }, k.message);
  }
}

}  // namespace
}  // namespace stormcalc

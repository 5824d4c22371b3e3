// CURVE#_RUNOFF: the curve-number runoff depth, its checks, report, record and trace.
#include "hydrology/runoff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine_test_support.h"
#include "run/record_layouts.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {
namespace {

namespace hyd = layout::cell_hydrology;
// One row of the table test: the inputs, the value preloaded into the runoff slot, and the depth,
// error code and retention factor expected back. Preloading the slot shows whether the routine
// wrote to it.
struct RunoffCase {
  float curve_number;
  float rainfall;
  float slot;  // what the caller left in the runoff slot
  float runoff;
  int code;
  double retention;
};

// Curve number 101 with 20 inches of rain: a usable equation, but CN > 100.
constexpr double kS101 = 1000.0 / 101 - 10;
constexpr double kTop101 = 20 - 0.2 * kS101;
constexpr double kBottom101 = 20 + 0.8 * kS101;

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the namespace of
// RunoffCase; otherwise a failing row is shown as raw bytes.
void PrintTo(const RunoffCase& c, std::ostream* os) {
  *os << "CN " << c.curve_number << " rain " << c.rainfall;
}

class RunoffTable : public ::testing::TestWithParam<RunoffCase> {};

TEST_P(RunoffTable, DepthCodeAndRetention) {
  const RunoffCase& c = GetParam();
  stormcalc::Run run;  // error checks off: every case returns
  float runoff = c.slot;
  RunoffTerms t = curve_number_runoff(run, c.curve_number, c.rainfall, 1, "loop1a", runoff);
  EXPECT_NEAR(runoff, c.runoff, 1e-5) << c.curve_number << " " << c.rainfall;
  EXPECT_EQ(t.error_code, c.code) << c.curve_number << " " << c.rainfall;
  // An infinite expectation needs its own branch, since infinity minus infinity is NaN and fits no
  // tolerance. Only infiniteness is checked here, not the sign.
  if (std::isinf(c.retention)) {
    EXPECT_TRUE(std::isinf(t.retention_factor));
  } else {
    EXPECT_NEAR(t.retention_factor, c.retention, 1e-4);
  }
}

// Retention is S = 1000 / CN - 10, the top is rain - 0.2 S, the bottom rain + 0.8 S, and the depth
// top squared over bottom. CN 70 with 0.8 inches gives S 4.286 and a top of -0.057, hence no
// runoff. For CN -40 the bottom is negative (2 - 28 = -26), and the expected depth is 40 % of the
// rain: 0.8 for 2 inches, -0.4 for -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunoffTable,
    ::testing::Values(
        RunoffCase{100, 2.5f, -9, 2.5f, 0, 0},              // impervious: all rain runs off
        RunoffCase{100, 0, -9, 0, 0, 0},                    // tests skipped at exactly 100
        RunoffCase{80, 3.0f, -9, 1.25f, 0, 2.5},            // S 2.5, top 2.5, bottom 5
        RunoffCase{70, 0.8f, -9, 0, 0, 1000.0 / 70 - 10},   // all rain abstracted
        RunoffCase{120, 1.0f, 7, 7, 4, 1000.0 / 120 - 10},  // code 4 overwrites 1, slot kept
        RunoffCase{101, 20, -9, float(kTop101* kTop101 / kBottom101), 1, kS101},  // code 1 only
        RunoffCase{-40, 2.0f, -9, 0.8f, 4, -35},    // percentage of the rainfall
        RunoffCase{80, -1, -9, 0, 3, 2.5},          // top negative: 0 and code 3 stays
        RunoffCase{-40, -1, -9, -0.4f, 5, -35},     // negative percentage runoff
        RunoffCase{0, 2.0f, -9, 0, 0, INFINITY}));  // unbounded retention, no runoff

TEST(Runoff, ReportStopsTheRunWithItsDataDump) {
  testing::ScratchDir dir;
  stormcalc::Run run;
  run.names.error_log = "error.log";
  run.switches.error_check = 1;
  run.switches.binary_files = 1;
  run.trace.set_c(8, 1);
  open_error_log(run);

  // Code 4 leaves the slot alone, so this 7 has to reappear both in the dump's OUTPUT line and in
  // the binary record.
  float runoff = 7;
  // The stop comes before the trace; the binary values were stored first.
  const int pause_seconds = testing::expect_stop(
      run, [&] { curve_number_runoff(run, 120, 1.0f, 12, "Feedlot Area 2", runoff); },
      testing::kCheckErrorLog);
  EXPECT_EQ(pause_seconds, 10);
  // The whole text is compared, spacing and blank lines included. Its intermediate values follow
  // from S = 1000 / 120 - 10 = -1.666667: top 1 + 0.333333, bottom 1 - 1.333333.
  EXPECT_EQ(testing::read_file("error.log"),
            "Error Occured in the runoff routine!!\n"
            "Error occured while processing cell..12 \n"
            "Routine was called from..Feedlot Area 2 \n"
            "========================================================= \n\n"
            "ERROR #4    Equation Denominator = 0.0 \n\n"
            "========================================================= \n"
            "Data Dump........\n"
            "INPUT:  Curve Number     (dimensionless):     120.000000 \n"
            "        Storm Rainfall   (inches):            1.000000 \n\n"
            "INTER:  Retention Factor: -1.666667 \n"
            "        Equation Top:     1.333333 \n"
            "        Equation Bottom:  -0.333333 \n\n"
            "OUTPUT: Runoff:          (inch-acres)         7.000000 \n");
  EXPECT_FLOAT_EQ(run.binary.cell_hydrology.get_real(hyd::kCurveNumber), 120);
  // 5 / 3 is the size of the negative retention factor, so the expected bottom is about -0.3333.
  EXPECT_FLOAT_EQ(run.binary.cell_hydrology.get_real(hyd::kDenominator),
                  static_cast<float>(1 - 0.8 * 5 / 3.0));
  EXPECT_FLOAT_EQ(run.binary.cell_hydrology.get_real(hyd::kRunoff), 7);
}

// Crosses each input row with three switch values; a stop is expected only where the switch is 1
// and the row names an error line.
TEST(Runoff, EachCodeIsReportedWithItsTextOnlyWhenTheCheckSwitchIsOne) {
  struct Case {
    float curve_number;
    float rainfall;
    const char* error_line;  // null: no check holds
  };
  // Rows are named by their curve number and rainfall.
  const Case cases[] = {
      {101, 20, "ERROR #1    Curve Number > 100 \n\n"},
      {80, -1, "ERROR #3    Storm Rainfall <= 0.0 \n\n"},
      {120, 1, "ERROR #4    Equation Denominator = 0.0 \n\n"},
      {-40, -1, "ERROR #5    Runoff <= 0.0 \n\n"},
      {80, 3, nullptr},
  };
  testing::ScratchDir dir;
  for (const Case& c : cases) {
    for (int check : {0, 2, 1}) {  // only a switch of exactly 1 reports
      // All passes share one scratch directory, so a log left by an earlier pass could otherwise
      // be read as this one's report.
      std::filesystem::remove("error.log");
      stormcalc::Run run;
      run.switches.error_check = check;
      SCOPED_TRACE("CN " + std::to_string(c.curve_number) + ", rainfall " +
                   std::to_string(c.rainfall) + ", check " + std::to_string(check));
      float runoff = 0;
      const auto body = [&] {
        curve_number_runoff(run, c.curve_number, c.rainfall, 1, "loop1a", runoff);
      };
      // The valid row, CN 80 with 3 inches, takes the other branch even with the switch at 1,
      // which shows that checking alone does not stop a run.
      if (check == 1 && c.error_line != nullptr) {
        testing::expect_stop(run, body, testing::kCheckErrorLog);
        EXPECT_EQ(testing::report_error_lines(testing::read_file("error.log")), c.error_line);
      } else {
        testing::Console console(run);
        EXPECT_EQ(testing::exit_status(body), 0);
      }
    }
  }
}

TEST(Runoff, TraceAndRecordOfAnImperviousSurface) {
  stormcalc::Run run;
  run.switches.binary_files = 1;
  // Checking is on, yet the call returns, because the tests are skipped at a curve number of
  // exactly 100.
  run.switches.error_check = 1;
  run.trace.set_c(8, 1);
  run.binary.cell_hydrology.put_real(hyd::kRetention, 99);  // stale value of an earlier cell
  testing::Console console(run);
  float runoff = 0;
  curve_number_runoff(run, 100, 2.5f, 3, "loop1a", runoff);
  EXPECT_EQ(console.text(),
            "CURVE#_RUNOFF routine: column #3 \n"
            "   Input:  100.000000...curve_number    2.500000...storm_rainfall\n"
            "           loop1a...location   \n"
            "   Output: 0.000000...retention_factor  2.500000...runoff(in)\n");
  const auto& rec = run.binary.cell_hydrology;
  EXPECT_FLOAT_EQ(rec.get_real(hyd::kCurveNumber), 100);
  EXPECT_FLOAT_EQ(rec.get_real(hyd::kRainfall), 2.5f);
  EXPECT_FLOAT_EQ(rec.get_real(hyd::kRetention), 0);
  // The formula would give 2.5 for both top and bottom here. Zeros show that the equation is
  // bypassed at 100 while its fields are still stored, so nothing from an earlier cell survives.
  EXPECT_FLOAT_EQ(rec.get_real(hyd::kNumerator), 0);
  EXPECT_FLOAT_EQ(rec.get_real(hyd::kDenominator), 0);
  EXPECT_FLOAT_EQ(rec.get_real(hyd::kRunoff), 2.5f);
}

// These inputs yield 1.25 inches, so a zero in the record means that nothing was stored while the
// switch kept its default.
TEST(Runoff, NoRecordWithoutTheBinarySwitch) {
  stormcalc::Run run;
  float runoff = 0;
  curve_number_runoff(run, 80, 3.0f, 1, "loop1a", runoff);
  EXPECT_FLOAT_EQ(run.binary.cell_hydrology.get_real(hyd::kRunoff), 0);
}

}  // namespace
}  // namespace stormcalc

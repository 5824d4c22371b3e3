// The pesticide cell routine: residues at the storm, leaching, the split
// between runoff water and eroded sediment, its checks and error report.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "chemicals/pesticid.h"
#include "engine_test_support.h"
#include "run/record_layouts.h"

namespace stormcalc {
namespace {

namespace pst = layout::cell_pesticide;
using testing::Console;
using testing::make_cells;
using testing::ScratchDir;

// B is 0.5 up to Kd 1 and 0.1 from Kd 3 on, with a straight line between: Kd 2 gives 0.7 - 0.2 x 2
// = 0.3. Both joins are cases, and -4 shows that a negative Kd takes the upper bound rather than
// running up the line.
TEST(Pesticide, PartitionB) {
  const struct {
    double kd, b;
  } cases[] = {{0.8, 0.5}, {1.0, 0.5}, {2.0, 0.3}, {3.0, 0.1}, {5.0, 0.1}, {-4.0, 0.5}};
  for (const auto& tc : cases) EXPECT_NEAR(partition_b(tc.kd), tc.b, 1e-12) << tc.kd;
}

// Silt (BD 1.3), 2 % organic matter, Koc 100 (Kd = 1.16, B = 0.468),
// solubility 50 ppm, soil half life 10 d, foliar half life 5 d, wash-off
// above 0.5 in of 60 %. Applied 2 lb/ac at 90 % with 25 % on the foliage,
// residues 0.1 (soil) and 0.05 (foliage), storm 10 days later (timing 3).
PESTICIDE_DATA silt_pesticide() {
  PESTICIDE_DATA d;
  d.name = "atrazine";
  d.soil_half_life = 10;
  d.water_solubility = 50;
  d.organic_carbon_sorption = 100;
  d.washoff_threshold = 0.5f;
  // A percentage, as are the efficiency, interception and incorporated share of an application;
  // the routine turns it into the 0.6 of the wash-off formula.
  d.washoff_share = 60;
  d.foliar_half_life = 5;
  return d;
}

// The result fields stay at their defaults here; PESTICIDE fills them in through the reference it
// is given. Each test takes a new copy, so loads stored by one call cannot be mistaken for those
// of another.
PESTICIDE_INFO silt_application() {
  PESTICIDE_INFO p;
  // Foliar decay runs only for a timing above 2. With 3, the 10 days are two foliar half lives,
  // which is where the factor e^(-0.693 x 2) comes from.
  p.timing = 3;
  p.days_to_storm = 10;
  p.application_rate = 2;
  p.application_efficiency = 90;
  p.foliar_interception = 25;
  // Residues are in lb/acre like the application and are added to the share that lands there: soil
  // 1.35 + 0.1 = 1.45, foliage 0.45 + 0.05 = 0.5.
  p.soil_residue = 0.1f;
  p.foliar_residue = 0.05f;
  return p;
}

// Organic matter is not an argument of PESTICIDE, which takes it from the cell, so this has to run
// before the call. It sets Kd: 100 x 2 % x 0.58 = 1.16.
void silt_cell(stormcalc::Run& run) {
  make_cells(run, 1, 10.0f, 2.0f);
  run.cell(1).soil.organic_matter = 2;
}

// Follows one application through every stage. Most expected values build on the ones above them,
// so after a change the first failing line points to the stage that moved.
TEST(Pesticide, SiltCellUnderTwoInchesOfRain) {
  stormcalc::Run run;
  silt_cell(run);
  PESTICIDE_INFO info = silt_application();
  const PESTICIDE_DATA data = silt_pesticide();
  // 2 in of rain, 0.8 in of runoff, 4000 lb of sediment on 10 acres.
  PesticideCellResult r = PESTICIDE(run, 2, 2.0, 0.8, 4000.0, 10.0, info, data, 1);

  EXPECT_EQ(r.error_code, 0);
  EXPECT_NEAR(r.porosity, 0.5094340, 1e-6);  // 1 - 1.3 / 2.65
  EXPECT_NEAR(r.total_porosity, 5.094340, 1e-5);
  // ER = 7.4 x (400 x 1.1206)^-0.2 x 1.0
  EXPECT_NEAR(r.enrichment, 2.182376, 1e-5);
  EXPECT_NEAR(r.kd, 1.16, 1e-9);
  // Kd 1.16 lies on the sloping part of partition_b: 0.7 - 0.2 x 1.16 = 0.468.
  EXPECT_NEAR(r.b, 0.468, 1e-9);
  // A = 1.8, F = 0.45, F_t = 0.5, S = 1.35, S_t = 1.45
  EXPECT_NEAR(r.applied, 1.8, 1e-6);
  EXPECT_NEAR(r.foliar_total, 0.5, 1e-6);
  EXPECT_NEAR(r.soil_total, 1.45, 1e-6);
  // C_s = 1.45 x 1.1206 x 10 / 1.3 = 12.499; half its life gone in 10 days.
  EXPECT_NEAR(r.soil_conc, 12.499, 1e-4);
  // Decay uses 0.693, not the exact ln 2. The tolerance of 1e-12 holds that constant in place:
  // e^-0.693 is 0.500074, so a switch to ln 2 would fail here.
  EXPECT_NEAR(r.soil_residue / r.soil_conc, std::exp(-0.693), 1e-12);
  EXPECT_NEAR(r.soil_residue, 6.250420, 1e-4);
  // R_f = 0.5 e^(-0.693 x 2) = 0.125037; W = 0.6 x R_f x 11.206 / 1.3
  EXPECT_NEAR(r.foliar_residue, 0.1250368, 1e-6);
  EXPECT_NEAR(r.washoff, 0.6466903, 1e-5);
  // What is left in the soil plus what the rain washes off the foliage: 6.250420 + 0.646690.
  // Wash-off is added before leaching, so it leaches as well.
  EXPECT_NEAR(r.soil_at_storm, 6.897110, 1e-4);
  // I = 1.2 x 25.4 - 5.0943 = 25.3857 mm; C_l = C_t e^(-2.53857 / (1.16 x 1.3 + 0.50943))
  EXPECT_NEAR(r.infiltration, 25.38566, 1e-4);
  EXPECT_NEAR(r.after_leaching, 1.959694, 1e-4);
  // The concentration lost, turned back into lb/acre: (6.897110 - 1.959694) x 1.3 / 11.206 =
  // 0.57279.
  EXPECT_NEAR(r.leached, 0.5727861, 1e-5);
  // Shares are percentages of the 2 lb/acre application rate, not of the 1.8 that arrives at 90 %
  // efficiency: 0.57279 / 2 = 28.64 %.
  EXPECT_NEAR(r.leached_share, 28.63931, 1e-3);
  // c_w = C_l x 0.468 / (0.468 x 1.16 + 1), below the solubility
  EXPECT_NEAR(r.water_conc, 0.5944316, 1e-5);
  EXPECT_NEAR(r.soluble_share, 5.389457, 1e-3);
  // Kd x c_w = 1.16 x 0.59443; the next value multiplies it by the enrichment 2.182376.
  EXPECT_NEAR(r.sediment_conc, 0.6895407, 1e-5);
  EXPECT_NEAR(r.enriched_conc, 1.504837, 1e-5);
  EXPECT_NEAR(r.attached_share, 0.03009674, 1e-6);

  // Stored: pounds for the cell, lb/acre for the leached part.
  EXPECT_NEAR(info.soluble_pesticide, 1.077891, 1e-5);
  // 1.504837 ppm in 4000 lb of sediment is 0.0060193 lb. The share above is per acre: 0.00060193
  // of 2 lb/acre, or 0.0301 %.
  EXPECT_NEAR(info.attached_pesticide, 0.006019348, 1e-8);
  EXPECT_NEAR(info.leached_pesticide, 0.5727861, 1e-5);
  EXPECT_NEAR(info.runoff_concentration, 0.5944316, 1e-5);
  EXPECT_NEAR(info.enriched_concentration, 1.504837, 1e-5);
}

TEST(Pesticide, IncorporatedSparinglySolublePesticide) {
  // Clay (BD 1.4), 3 % OM, Koc 400: Kd = 6.96, B = 0.1. 1 lb/ac at 100 %,
  // incorporated 50 % to depth 2 (C_s x 0.5 / (2 / 0.39)), no foliar decay
  // (timing 1), soil half life 40 d over 20 d; solubility 0.02 ppm: no
  // leaching, c_w capped. 1 in of rain at a 1.5 in threshold: no wash-off.
  stormcalc::Run run;
  make_cells(run, 1, 5.0f, 1.0f);
  run.cell(1).soil.organic_matter = 3;
  PESTICIDE_INFO info;
  info.timing = 1;
  info.days_to_storm = 20;
  // Interception and soil residue keep their defaults, so the whole 1 lb/acre reaches the soil: 1
  // x 11.206 / 1.4 = 8.0043 before incorporation.
  info.application_rate = 1;
  info.application_efficiency = 100;
  info.incorporation_depth = 2;
  info.incorporated_share = 50;
  info.foliar_residue = 7;  // no decay term without timing above 2
  PESTICIDE_DATA data = silt_pesticide();
  data.organic_carbon_sorption = 400;
  data.water_solubility = 0.02f;
  data.soil_half_life = 40;
  data.washoff_threshold = 1.5f;
  PesticideCellResult r = PESTICIDE(run, 3, 1.0, 0.3, 0.0, 5.0, info, data, 1);

  EXPECT_NEAR(r.kd, 6.96, 1e-9);
  EXPECT_NEAR(r.b, 0.1, 1e-12);
  EXPECT_NEAR(r.soil_conc_before_incorporation, 8.004286, 1e-5);
  EXPECT_NEAR(r.soil_conc, 0.7804179, 1e-6);
  EXPECT_EQ(r.foliar_residue, 0.0);
  EXPECT_EQ(r.washoff, 0.0);
  EXPECT_NEAR(r.soil_residue, 0.5518794, 1e-6);
  // Compared exactly: without leaching the concentration is carried over as it is, not multiplied
  // by a factor close to 1.
  EXPECT_EQ(r.after_leaching, r.soil_at_storm);
  EXPECT_EQ(r.leached, 0.0);
  EXPECT_NEAR(r.water_conc_uncapped, 0.03254006, 1e-7);
  EXPECT_NEAR(r.water_conc, 0.02, 1e-7);
  // Pounds for the whole 5 acres, computed from the capped 0.02 ppm and not from the uncapped
  // 0.0325.
  EXPECT_NEAR(r.soluble, 0.006799929, 1e-8);
  // No sediment: no enrichment and nothing attached.
  EXPECT_EQ(r.enrichment, 0.0);
  EXPECT_EQ(info.attached_pesticide, 0.0f);
}

// The threshold itself does not wash off: 0.5 in gives none. Both sides are exactly 0.5, since
// that value has no rounding error in float or double. The rainfall argument decides, not the 2 in
// the cell was made with.
TEST(Pesticide, WashOffOnlyAboveTheThreshold) {
  const struct {
    double rainfall;
    bool washes;
  } cases[] = {{0.4, false}, {0.5, false}, {0.6, true}};
  for (const auto& tc : cases) {
    stormcalc::Run run;
    silt_cell(run);
    PESTICIDE_INFO info = silt_application();
    PesticideCellResult r =
        PESTICIDE(run, 2, tc.rainfall, 0.0, 0.0, 10.0, info, silt_pesticide(), 1);
    EXPECT_EQ(r.washoff > 0, tc.washes) << tc.rainfall;
  }
}

TEST(Pesticide, WaterCellComputesNothing) {
  stormcalc::Run run;
  silt_cell(run);
  PESTICIDE_INFO info = silt_application();
  PESTICIDE_DATA data = silt_pesticide();
  data.soil_half_life = 0;  // not even checked
  // In a soil cell the same zero half life stops the run with ERROR #3. A normal return with
  // error_code 0 shows that the water cell leaves before the checks.
  PesticideCellResult r = PESTICIDE(run, 5, 2.0, 2.0, 0.0, 10.0, info, data, 1);
  EXPECT_TRUE(r.water_cell);
  EXPECT_EQ(r.error_code, 0);
  EXPECT_EQ(info.soluble_pesticide, 0.0f);
  EXPECT_EQ(info.attached_pesticide, 0.0f);
}

TEST(Pesticide, TraceAndRecord) {
  stormcalc::Run run;
  silt_cell(run);
  run.trace.set_c(18, 1);
  run.switches.pesticide_files = 1;
  PESTICIDE_INFO info = silt_application();
  Console console(run);
  PESTICIDE(run, 2, 2.0, 0.8, 4000.0, 10.0, info, silt_pesticide(), 1);
  // The whole text is compared, spacing included. Both outputs are pounds for the cell, not per
  // acre.
  EXPECT_EQ(console.text(),
            "PESTICIDE routine: \n"
            "   Input:  1...col_number   2...soil_id\n"
            "           2.000000...rainfall     0.800000...runoff\n"
            "           4000.000000...sediment     10.000000...cell_area\n"
            "   Output: 0.006019...pesticide_in_sediment \n"
            "           1.077891...soluble_pesticide \n");
  const BinaryRecord<pst::kSize>& rec = run.binary.cell_pesticide;
  EXPECT_FLOAT_EQ(rec.get_real(pst::kApplicationRate), 2.0f);
  EXPECT_EQ(rec.get_int(pst::kCell), 1);
  EXPECT_EQ(rec.get_int(pst::kSoilId), 2);
  EXPECT_NEAR(rec.get_real(pst::kBulkDensity), 1.3, 1e-6);
  EXPECT_NEAR(rec.get_real(pst::kEnrichment), 2.182376, 1e-5);    // ER
  EXPECT_NEAR(rec.get_real(pst::kSoilAtStorm), 6.897110, 1e-4);   // C_t
  EXPECT_NEAR(rec.get_real(pst::kWaterConc), 0.5944316, 1e-6);    // c_w capped
  EXPECT_NEAR(rec.get_real(pst::kAttached), 0.006019348, 1e-8);   // attached, pounds
  EXPECT_NEAR(rec.get_real(pst::kSolubleAgain), 1.077891, 1e-5);  // soluble, pounds
}

TEST(Pesticide, ErrorsStopTheRunAndAreReportedEvenWithoutDataChecking) {
  struct Case {
    const char* name;
    int soil_id;
    void (*spoil)(PESTICIDE_INFO&, PESTICIDE_DATA&);
    const char* error;  // the error lines of the report
  };
  // Every case spoils one input of the valid silt setup. A failed check does not end the checking:
  // a later failure replaces the earlier number, so the report holds one error, as the last case
  // shows.
  const Case cases[] = {
      {"unknown soil", 7, [](PESTICIDE_INFO&, PESTICIDE_DATA&) {},
       "ERROR #1    Bulk Density is zero.  \n"
       "Check to make sure there is a valid soil type. \n"
       "\n"},
      {"foliar half life 0", 2, [](PESTICIDE_INFO&, PESTICIDE_DATA& d) { d.foliar_half_life = 0; },
       "ERROR #2    Foliar Residue half life <= 0.0-Check input values \n"
       "Check that there is a value input for foliar residue half life \n"
       "\n"},
      {"soil half life 0", 2, [](PESTICIDE_INFO&, PESTICIDE_DATA& d) { d.soil_half_life = 0; },
       "ERROR #3    Soil Residue half life <= 0.0-Check input values \n"
       "Check to see that there is a value input for soil residue half life \n"
       "\n"},
      // Kd = -1: retention -1 x 1.3 + 0.509 < 0, partition 0.5 x -1 + 1 > 0
      {"negative sorption", 2,
       [](PESTICIDE_INFO&, PESTICIDE_DATA& d) { d.organic_carbon_sorption = -86.2069f; },
       "ERROR #4    Porosity+Kd*bulk density = 0 -Check the input values \n"
       "for soil type, organic_carbon_sorption, and soil organc matter \n"
       "\n"},
      {"no application rate", 2, [](PESTICIDE_INFO& p, PESTICIDE_DATA&) { p.application_rate = 0; },
       "ERROR #5    Application Rate <= 0.0-Check input values \n"
       "Check to see if there is a value input for application rate \n"
       "\n"},
      // Kd = -5.8: retention fails (4) and then partition fails (6, the later check)
      {"very negative sorption", 2,
       [](PESTICIDE_INFO&, PESTICIDE_DATA& d) { d.organic_carbon_sorption = -500; },
       "ERROR #6    1+B_value*Kd = 0 - Check the input values for \n"
       "organic carbon sorption and soil organic matter \n"
       "\n"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Made anew for each case and before the run, so the error.log read back below belongs to this
    // case.
    ScratchDir dir;
    stormcalc::Run run;
    silt_cell(run);
    run.switches.error_check = 0;  // data checking off: no error.log beforehand
    PESTICIDE_INFO info = silt_application();
    PESTICIDE_DATA data = silt_pesticide();
    tc.spoil(info, data);
    const int pause_seconds = testing::expect_stop(
        run, [&] { PESTICIDE(run, tc.soil_id, 2.0, 0.8, 4000.0, 10.0, info, data, 1); },
        testing::kCheckErrorLog);
    EXPECT_EQ(pause_seconds, 5);
    // Only the error lines are compared here; the full report is checked once, in ReportLayout.
    EXPECT_EQ(testing::report_error_lines(testing::read_file("error.log")), tc.error);
  }
}

// The dump lists porosity, Kd and B although the soil half life failed, so they are computed
// before the run stops. Organic matter is printed as a whole number, unlike the other soil values.
TEST(Pesticide, ReportLayout) {
  ScratchDir dir;
  stormcalc::Run run;
  silt_cell(run);
  PESTICIDE_INFO info = silt_application();
  PESTICIDE_DATA data = silt_pesticide();
  data.soil_half_life = 0;
  testing::expect_stop(
      run, [&] { PESTICIDE(run, 2, 2.0, 0.8, 4000.0, 10.0, info, data, 1); },
      testing::kCheckErrorLog);
  EXPECT_EQ(testing::read_file("error.log"),
            "Error Occured in the Pesticide cell routine!!\n"
            "Error occured while processing cell..1 \n"
            "Routine is located in loop 1 (pesticid) \n"
            "------------------------------------------------------------\n\n"
            "ERROR #3    Soil Residue half life <= 0.0-Check input values \n"
            "Check to see that there is a value input for soil residue half life \n\n"
            "========================================================= \n"
            "Data Dump........\n"
            "INPUT:  Bulk Density            :     1.300000 \n"
            "        Soil Type\t        :     2 \n"
            "        Foliar Residue Half Life:     5.000000 \n"
            "        Soil Residue Half Life  :     0.000000 \n"
            "        Application Rate        :     2.000000 \n"
            "        Porosity                :     0.509434 \n"
            "        Kd Value                :     1.160000 \n"
            "        B value                 :     0.468000 \n"
            "        Organic Carbon Sorption :     100.000000 \n"
            "        Soil Organic Matter     :     2 \n");
  // Nothing of the failed evaluation reached the record.
  EXPECT_EQ(info.soluble_pesticide, 0.0f);
}

TEST(Pesticide, BadValuesStopWithAMessageNamingTheCell) {
  struct Case {
    const char* name;
    double cell_area;
    void (*spoil)(PESTICIDE_INFO&, PESTICIDE_DATA&);
    const char* message;
  };
  // In the second case decay becomes growth, e^69300, which overflows to infinity. The solubility
  // cap keeps the runoff concentration finite, but leaching subtracts infinity from infinity,
  // hence -nan. A NaN residue passes through the cap and is reported at the runoff concentration.
  const Case cases[] = {
      {"cell of no area", 0.0, [](PESTICIDE_INFO&, PESTICIDE_DATA&) {},
       "\nError: Pesticide loads per acre of cell 1 (cell number 23) cannot be computed: cell_area "
       "(acres) is 0\n"},
      {"storm long before the application", 10.0,
       [](PESTICIDE_INFO& p, PESTICIDE_DATA&) { p.days_to_storm = -1.0e6f; },
       "\nError: Pesticide in the cell of cell 1 (cell number 23) cannot be computed: leached "
       "pesticide is -nan\n"},
      {"NaN residue", 10.0,
       [](PESTICIDE_INFO& p, PESTICIDE_DATA&) { p.soil_residue = std::nanf(""); },
       "\nError: Pesticide in the cell of cell 1 (cell number 23) cannot be computed: runoff "
       "concentration is nan\n"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    stormcalc::Run run;
    silt_cell(run);
    // Differs from the cell's index 1, so the message has to show both numbers in the right
    // places.
    run.cell(1).col_number = 23;
    PESTICIDE_INFO info = silt_application();
    PESTICIDE_DATA data = silt_pesticide();
    tc.spoil(info, data);
    testing::expect_stop(
        run, [&] { PESTICIDE(run, 2, 2.0, 0.8, 4000.0, tc.cell_area, info, data, 1); }, tc.message);
  }
}

}  // namespace
}  // namespace stormcalc

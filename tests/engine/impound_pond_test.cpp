// Terrace-basin ponds: sizing (TERH), sediment passing a pond by class (TERS)
// and the cell-level bookkeeping of IMPOUND.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine_test_support.h"
#include "hydrology/impound.h"
#include "run/record_layouts.h"

namespace stormcalc {
namespace {

namespace imp = layout::cell_impoundment;
namespace src = layout::cell_source;
using testing::Console;
using testing::make_cells;

IMPOUNDMENT_INFO pond(float area, float pipe, float infiltration = 0) {
  IMPOUNDMENT_INFO p;
  p.impoundment_area = area;
  p.pipe_diameter = pipe;
  p.infiltration = infiltration;
  return p;
}

struct TerhCase {
  double runoff, area, pipe;
  double volume, depth, peak;
};

TEST(Terh, PondVolumeDepthAndReleaseRate) {
  // V = Q x 3630 x A; h = (3 V / 7500)^(1/2.5); q = sqrt(h) x 13968 (d/12)^2 / 3600.
  const TerhCase cases[] = {
      // 1 in on 2 ac: 7260 ft3, h = 2.904^0.4 = 1.53179, 6-in pipe (K = 3492): 1.20052 cfs
      {1.0, 2.0, 6.0, 7260.0, 1.531788, 1.200525},
      // same volume from 2 in on 1 ac through a 12-in pipe (K = 13968): 4.80210 cfs
      {2.0, 1.0, 12.0, 7260.0, 1.531788, 4.802098},
      // no runoff: an empty pond releases nothing
      {0.0, 3.0, 6.0, 0.0, 0.0, 0.0},
  };
  for (const TerhCase& tc : cases) {
    stormcalc::Run run;
    make_cells(run, 1);
    run.cell(1).runoff.runoff = static_cast<float>(tc.runoff);
    IMPOUNDMENT_INFO p = pond(static_cast<float>(tc.area), static_cast<float>(tc.pipe));
    TerhResult r = TERH(run, 1, p);
    EXPECT_NEAR(r.pond_volume, tc.volume, 1e-3) << tc.runoff << " in, " << tc.area << " ac";
    EXPECT_NEAR(r.pond_depth, tc.depth, 1e-5);
    EXPECT_NEAR(p.pond_peak_flow, tc.peak, 1e-5);
    EXPECT_FLOAT_EQ(p.pond_volume, static_cast<float>(tc.volume));
  }
}

TEST(Terh, TracesUnderTheirSwitches) {
  stormcalc::Run run;
  make_cells(run, 3);
  run.cell(3).runoff.runoff = 1.0f;
  run.trace.set_b(5, 1);
  run.trace.set_c(29, 1);
  Console console(run);
  IMPOUNDMENT_INFO p = pond(2.0f, 6.0f);
  TERH(run, 3, p);
  EXPECT_EQ(console.text(),
            "pond depth 1.531788(feet)  vol. runoff 7260.000000(cu ft.))  peak flow 1.200525(cfs)\n"
            "TERH routine: \n"
            "   Input:  3...col_number  & Impoundment structure pointer\n"
            "   Output: 7260.000000...vol_runoff    1.200525...peak_flow\n");
}

// Silt cell, 1 in of runoff, a 2-acre pond with a 6-inch pipe, 3 t/ac eroded.
// K = 3492, V = 7260, default infiltration I = 0.4:
//   a = 1.136 e^(0.415548 - 0.18555 - 0.0248292 - 0.188889) = 1.154645
//   b = -0.152 e^(0.4305 - 0.83808 + 0.058806 - 0.11) = -0.0960728
//   p(lo..hi) = a (e^(b hi) - e^(b lo)) / (b (hi - lo)), at most 1
// and tons leaving = 3 x 2 x f_k x p with f = 0.05 0.08 0.50 0.31 0.06.
constexpr double kSiltPondTons[6] = {0, 0.3, 0.3191418, 0.8517007, 0.02371391, 2.530886e-08};

TEST(Ters, SedimentPassingBySizeClass) {
  stormcalc::Run run;
  make_cells(run, 1);
  run.cell(1).runoff.runoff = 1.0f;
  const IMPOUNDMENT_INFO p = pond(2.0f, 6.0f);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_NEAR(TERS(run, p, k, 3.0, 1), kSiltPondTons[k], 1e-6 + kSiltPondTons[k] * 1e-5)
        << "class " << k;
  }
  // Clay passes whole (a above 1 is capped): exactly the eroded clay.
  EXPECT_DOUBLE_EQ(TERS(run, p, 1, 3.0, 1), 3.0 * 2.0 * 0.05);

  // A pond infiltrating faster than the silt default holds more back.
  const IMPOUNDMENT_INFO fast = pond(2.0f, 6.0f, 1.5f);
  EXPECT_LT(TERS(run, fast, 2, 3.0, 1), kSiltPondTons[2]);

  // A water cell's pond passes no sediment.
  run.cell(1).soil.soil_id = 5;
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(TERS(run, p, k, 3.0, 1), 0.0);
}

TEST(Ters, TracesTheSoilLineForClayOnly) {
  stormcalc::Run run;
  make_cells(run, 2);
  run.cell(2).runoff.runoff = 1.0f;
  run.trace.set_b(5, 1);
  run.trace.set_c(30, 1);
  const IMPOUNDMENT_INFO p = pond(2.0f, 6.0f);
  Console console(run);
  TERS(run, p, 1, 3.0, 2);
  TERS(run, p, 2, 3.0, 2);
  EXPECT_EQ(console.text(),
            "Soil Type 2  Infiltration 0.400000  Runoff Volume 7260.000000\n"
            "TERS routine: \n"
            "   Input:  2...col_number    1...particle_size\n"
            "           3.000000...upland_erosion\n"
            "   Output: 0.300000...sediment_leaving_pond\n"
            "TERS routine: \n"
            "   Input:  2...col_number    2...particle_size\n"
            "           3.000000...upland_erosion\n"
            "   Output: 0.319142...sediment_leaving_pond\n");
}

TEST(Ters, HugePipeOrVolumeStaysFinite) {
  // An enormous outlet drives b to 0 (the class average tends to a, capped
  // at 1); an enormous pond drives b to -infinity (everything settles).
  stormcalc::Run run;
  make_cells(run, 1);
  run.cell(1).runoff.runoff = 1.0f;
  const IMPOUNDMENT_INFO wide = pond(2.0f, 3000.0f);
  for (int k = 1; k <= 5; ++k) {
    double t = TERS(run, wide, k, 3.0, 1);
    EXPECT_TRUE(std::isfinite(t));
    EXPECT_LE(t, 3.0 * 2.0 + 1e-12);
  }
  const IMPOUNDMENT_INFO vast = pond(1.0e6f, 6.0f);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(TERS(run, vast, k, 3.0, 1), 0.0);
}

// Cell 1: 10 acres of silt, 1 in of runoff, 3 t/ac upland erosion, draining
// to cell 2, with impounded attached nutrients N 4 lb and P 1 lb.
void impounded_cell(stormcalc::Run& run) {
  make_cells(run, 2);
  COLLUMN_INFO& c = run.cell(1);
  c.runoff.runoff = 1.0f;
  c.runoff.impound_attached_n = 4.0f;
  c.runoff.impound_attached_p = 1.0f;
  c.runoff.tot_N_within_cell = 10.0f;
  c.runoff.tot_P_within_cell = 2.0f;
}

TEST(Impound, PondSedimentAndAttachedNutrientsLeaveTheCell) {
  stormcalc::Run run;
  impounded_cell(run);
  COLLUMN_INFO& c = run.cell(1);
  c.impoundments = {pond(2.0f, 6.0f)};
  c.runoff.sediment_yield[3] = 1.0f;  // already leaving from elsewhere

  ImpoundResult r = IMPOUND(run, 1, 2, 3.0, 2.0);

  // N leaving = sum_k (w_k / W) p_k x 4 with w_k = 6 f_k x surface_k
  // (surface 1.5708 0.3142 0.9429 0.633 0.0157) and p_k the pass fractions
  // above: 1.1995316 lb; P the same shares of 1 lb.
  EXPECT_NEAR(r.n_leaving, 1.1995316, 1e-5);
  EXPECT_NEAR(r.p_leaving, 0.2998829, 1e-5);
  EXPECT_NEAR(c.runoff.tot_N_within_cell, 10.0 + 1.1995316, 1e-5);
  EXPECT_NEAR(c.runoff.tot_P_within_cell, 2.0 + 0.2998829, 1e-5);
  for (int k = 1; k <= 5; ++k) {
    const double extra = k == 3 ? 1.0 : 0.0;
    const double tol = 1e-6 + kSiltPondTons[k] * 1e-5;
    EXPECT_NEAR(c.runoff.impound_sediment[k], kSiltPondTons[k], tol) << "class " << k;
    EXPECT_NEAR(c.runoff.sediment_yield[k], extra + kSiltPondTons[k], tol) << "class " << k;
    EXPECT_NEAR(c.impoundments[0].sediment_out[k], kSiltPondTons[k], tol) << "class " << k;
  }
  EXPECT_FLOAT_EQ(c.area_not_terraced, 8.0f);
  ASSERT_EQ(r.ponds.size(), 1u);
  EXPECT_TRUE(r.ponds[0].worked);
  EXPECT_NEAR(c.impoundments[0].pond_peak_flow, 1.200525, 1e-5);
}

TEST(Impound, SmallPondAndPipeAreWorkedAtTheirLowerLimits) {
  stormcalc::Run run;
  impounded_cell(run);
  run.switches.binary_files = 1;
  COLLUMN_INFO& c = run.cell(1);
  c.impoundments = {pond(0.2f, 2.0f)};
  ImpoundResult r = IMPOUND(run, 1, 2, 3.0, 0.2);

  EXPECT_FLOAT_EQ(c.impoundments[0].impoundment_area, 0.5f);
  EXPECT_FLOAT_EQ(c.impoundments[0].pipe_diameter, 3.0f);
  EXPECT_FLOAT_EQ(c.area_not_terraced, 9.5f);
  // The binary record shows both pairs and the pond hydraulics of 0.5 ac:
  // V = 1815 ft3, h = 0.726^0.4 = 0.879781 ft, K = 13968/16 = 873, q = 0.227457 cfs.
  const BinaryRecord<imp::kSize>& rec = run.binary.cell_impoundment;
  EXPECT_FLOAT_EQ(rec.get_real(imp::kAreaAsRead), 0.2f);
  EXPECT_FLOAT_EQ(rec.get_real(imp::kPipeAsRead), 2.0f);
  EXPECT_FLOAT_EQ(rec.get_real(imp::kArea), 0.5f);
  EXPECT_FLOAT_EQ(rec.get_real(imp::kPipe), 3.0f);
  EXPECT_FLOAT_EQ(rec.get_real(imp::kRunoff), 1.0f);
  EXPECT_FLOAT_EQ(rec.get_real(imp::kPondVolume), 1815.0f);
  EXPECT_NEAR(rec.get_real(imp::kPondDepth), 0.879781, 1e-5);
  EXPECT_FLOAT_EQ(rec.get_real(imp::kShapeCoefficient), 7500.0f);
  EXPECT_FLOAT_EQ(rec.get_real(imp::kShapeExponent), 1.5f);
  EXPECT_FLOAT_EQ(rec.get_real(imp::kOutletCoefficient), 873.0f);
  EXPECT_NEAR(rec.get_real(imp::kPondPeakFlow), 0.227457, 1e-5);
  EXPECT_EQ(r.ponds[0].area_as_read, 0.2f);
  // The pond's share of the impounded nutrients uses the worked area over
  // the area the cell impounded: 0.5 / 0.2 of the attached nitrogen.
  EXPECT_GT(r.n_leaving, 0.0);
}

TEST(Impound, CellWithoutReceivingCellWorksNoPond) {
  stormcalc::Run run;
  impounded_cell(run);
  COLLUMN_INFO& c = run.cell(1);
  c.impoundments = {pond(0.2f, 2.0f), pond(2.0f, 6.0f)};
  ImpoundResult r = IMPOUND(run, 1, 0, 3.0, 0.0);
  ASSERT_EQ(r.ponds.size(), 2u);
  EXPECT_FALSE(r.ponds[0].worked);
  EXPECT_FLOAT_EQ(c.impoundments[0].impoundment_area, 0.2f);  // not bounded
  EXPECT_FLOAT_EQ(c.area_not_terraced, 10.0f);
  EXPECT_EQ(c.runoff.sediment_yield[1], 0.0f);
  EXPECT_EQ(c.impoundments[1].pond_peak_flow, 0.0f);
  EXPECT_FLOAT_EQ(c.runoff.tot_N_within_cell, 10.0f);
  EXPECT_EQ(run.binary.cell_impoundment.get_real(imp::kPondPeakFlow), 0.0f);
  EXPECT_FLOAT_EQ(run.binary.cell_impoundment.get_real(imp::kAreaAsRead), 2.0f);
}

TEST(Impound, AreaNotTerracedAfterPonds) {
  struct Case {
    float pond_areas[2];
    float expected;
  };
  const Case cases[] = {
      {{3.0f, 4.0f}, 3.0f},  // 10 - 3 - 4
      {{6.0f, 4.0f}, 0.0f},  // exactly drained by its ponds: 0 is kept
      {{8.0f, 4.0f}, 0.1f},  // ponds drain more than the cell
  };
  for (const Case& tc : cases) {
    stormcalc::Run run;
    impounded_cell(run);
    COLLUMN_INFO& c = run.cell(1);
    c.impoundments = {pond(tc.pond_areas[0], 6.0f), pond(tc.pond_areas[1], 6.0f)};
    IMPOUND(run, 1, 2, 3.0, tc.pond_areas[0] + tc.pond_areas[1]);
    EXPECT_FLOAT_EQ(c.area_not_terraced, tc.expected) << tc.pond_areas[0];
  }
}

TEST(Impound, NoErosionOrNoImpoundedAreaLeavesNoNutrients) {
  // No erosion: every weight and pass ratio is 0 (no 0/0).
  stormcalc::Run run;
  impounded_cell(run);
  run.cell(1).impoundments = {pond(2.0f, 6.0f)};
  ImpoundResult r = IMPOUND(run, 1, 2, 0.0, 2.0);
  EXPECT_EQ(r.n_leaving, 0.0);
  EXPECT_EQ(run.cell(1).runoff.sediment_yield[3], 0.0f);

  // Ponds read with no area share no impounded nutrients.
  stormcalc::Run zero;
  impounded_cell(zero);
  zero.cell(1).impoundments = {pond(0.0f, 6.0f)};
  ImpoundResult z = IMPOUND(zero, 1, 2, 3.0, 0.0);
  EXPECT_EQ(z.n_leaving, 0.0);
  EXPECT_GT(zero.cell(1).runoff.impound_sediment[1], 0.0f);  // 0.5 ac still traps
}

TEST(Impound, SourceRecordAndTrace) {
  stormcalc::Run run;
  impounded_cell(run);
  run.switches.source_accounting = true;
  run.trace.set_c(12, 1);
  run.cell(1).impoundments = {pond(2.0f, 6.0f)};
  Console console(run);
  IMPOUND(run, 1, 2, 3.0, 2.0);
  EXPECT_NEAR(run.binary.cell_source.get_real(src::kPondN), 1.1995316, 1e-5);
  EXPECT_NEAR(run.binary.cell_source.get_real(src::kPondP), 0.2998829, 1e-5);
  EXPECT_EQ(console.text(),
            "IMPOUND routine: \n"
            "   Input:  1...col_number    2...rec_cell\n"
            "           3.000000...upland_eros   2.000000...impoundmt_area\n"
            "   Output: 1.199532...impound_N_leaving  0.299883...impound_P_leaving\n");
}

TEST(Impound, BadValuesStopWithAMessageNamingTheCell) {
  struct Case {
    const char* name;
    void (*spoil)(COLLUMN_INFO&);
    const char* message;
  };
  const Case cases[] = {
      {"NaN pond area", [](COLLUMN_INFO& c) { c.impoundments[0].impoundment_area = std::nanf(""); },
       "\nError: Impoundment of cell 1 (cell number 41) cannot be computed: impoundment_area is "
       "nan\n"},
      {"infinite pipe",
       [](COLLUMN_INFO& c) {
         c.impoundments[0].pipe_diameter = std::numeric_limits<float>::infinity();
       },
       "\nError: Impoundment of cell 1 (cell number 41) cannot be computed: pipe_diameter is "
       "inf\n"},
      {"negative runoff", [](COLLUMN_INFO& c) { c.runoff.runoff = -1.0f; },
       "\nError: Impoundment volume of cell 1 (cell number 41) cannot be computed: pond runoff "
       "volume (cubic feet) is -7260\n"},
      {"soil type 7", [](COLLUMN_INFO& c) { c.soil.soil_id = 7; },
       "\nError: cell 1 (cell number 41) has soil_id 7; soil types are 1 sand, 2 silt, 3 clay, 4 "
       "peat, 5 water\n"},
      {"pond area beyond single precision",
       [](COLLUMN_INFO& c) { c.impoundments[0].impoundment_area = 3.0e38f; },
       "\nError: Impoundment volume of cell 1 (cell number 41) cannot be computed: pond_volume is "
       "inf\n"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    stormcalc::Run run;
    impounded_cell(run);
    COLLUMN_INFO& c = run.cell(1);
    c.col_number = 41;
    c.impoundments = {pond(2.0f, 6.0f)};
    tc.spoil(c);
    testing::expect_stop(
        run, [&] { IMPOUND(run, 1, 2, 3.0, 2.0); }, tc.message);
  }
}

}  // namespace
}  // namespace stormcalc

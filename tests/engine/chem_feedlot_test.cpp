// Feedlots: runoff of the lot and its surroundings, buffer removals, mixing,
// loads and the pollution rating (FEEDLOT), and what a cell's feedlots add to
// the cell (PNTSRC).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "chemicals/feedlot.h"
#include "engine_test_support.h"
#include "run/record_layouts.h"

namespace stormcalc {
namespace {

namespace src = layout::cell_source;
using testing::Console;
using testing::make_cells;

// A 2-acre lot (CN 90) with 0.5 acre of roof, 500/100/5000 ppm N/P/COD, 10
// acres of CN 80 above it, 4 acres of CN 70 beside it, a vegetated buffer
// (4 %, k 0.5, 300 ft) then a paved one (4 %, k 1.0, 300 ft), and one
// sub-area of 2 acres with factors COD 50, P 40, N 30.
FEEDLOT_INFO typical_lot() {
  FEEDLOT_INFO lot;
  lot.area1 = 2.0f;
  lot.area1_cn = 90.0f;
  lot.roofed_area = 0.5f;
  lot.n_conc = 500.0f;
  lot.p_conc = 100.0f;
  lot.cod_conc = 5000.0f;
  lot.upslope_area[0] = 10.0f;
  lot.upslope_cn[0] = 80.0f;
  lot.upslope_area[1] = 99.0f;  // no curve number: not part of the upslope runoff
  lot.adjacent_area[0] = 4.0f;
  lot.adjacent_cn[0] = 70.0f;
  lot.buffer_slope[0] = 4.0f;
  lot.buffer_surface_condition[0] = 0.5f;
  lot.buffer_slope_length[0] = 300;
  lot.buffer_slope[1] = 4.0f;
  lot.buffer_surface_condition[1] = 1.0f;
  lot.buffer_slope_length[1] = 300;
  lot.buffer_slope[2] = 4.0f;  // left blank (condition 0): ends the buffers
  lot.buffer_slope_length[2] = 999;
  lot.factor_area[0] = 2.0f;
  lot.factor_cod[0] = 50.0f;
  lot.factor_p[0] = 40.0f;
  lot.factor_n[0] = 30.0f;
  lot.factor_area[2] = 5.0f;  // after a blank sub-area: not counted
  lot.factor_n[2] = 1000.0f;
  return lot;
}

TEST(Feedlot, TypicalLotUnderThreeInchesOfRain) {
  stormcalc::Run run;
  make_cells(run, 1, 10.0f, 3.0f);
  FEEDLOT_INFO lot = typical_lot();
  FeedlotResult r = FEEDLOT(run, 1, 3.0, lot, 1);

  // Runoff: CN 90 (S 1.1111) 1.984127 in x 2 ac; CN 80 (S 2.5) 1.25 x 10 +
  // 3 x 0.5 roof; CN 70 (S 4.2857) 0.714286 x 4.
  EXPECT_NEAR(r.lot_runoff, 3.968254, 1e-5);
  EXPECT_NEAR(r.upslope_runoff, 14.0, 1e-5);
  EXPECT_NEAR(r.adjacent_runoff, 2.857143, 1e-5);
  // Buffers: 300 ft at 0.63246 ft/s (vegetated) and at 3.0271 ft/s (paved, uncapped).
  EXPECT_NEAR(r.time_vegetated, 474.3416, 1e-3);
  EXPECT_NEAR(r.time_paved, 99.10402, 1e-3);
  // Removals from the times: R = 42.3/50.5/42.8 log10(474.34) - 16.8/49.3/27.9,
  // S = 0.047/0.36/0.33 x 99.104 + 25.5/-21.2/15.95.
  EXPECT_NEAR(r.veg_n, 96.39866, 1e-3);
  EXPECT_NEAR(r.veg_p, 85.84261, 1e-3);
  EXPECT_NEAR(r.veg_cod, 86.63671, 1e-3);
  EXPECT_NEAR(r.paved_n, 30.15789, 1e-3);
  EXPECT_NEAR(r.paved_p, 14.47745, 1e-3);
  EXPECT_NEAR(r.paved_cod, 48.65433, 1e-3);
  EXPECT_NEAR(r.pass_n, 0.02515252, 1e-6);
  // Factors per acre of lot: 2 x 30 / 2 = 30, 40, 50.
  EXPECT_DOUBLE_EQ(r.factor_n, 30.0);
  EXPECT_DOUBLE_EQ(r.factor_cod, 50.0);
  // V1 below 30: all upslope runoff mixes.
  EXPECT_NEAR(r.mixed_volume, 17.968254, 1e-5);
  EXPECT_EQ(r.excess_volume, 0.0);
  EXPECT_NEAR(r.total_volume, 20.825397, 1e-5);
  // N = 17.968 x 30 x 5 x 0.025153 + 2.857 x 12 = 102.0803 ppm acre-in.
  EXPECT_NEAR(r.conc_n, 4.901599, 1e-4);
  EXPECT_NEAR(r.conc_p, 4.453045, 1e-4);
  EXPECT_NEAR(r.conc_cod, 156.2345, 1e-2);
  EXPECT_NEAR(r.mass_n, 23.12183, 1e-3);
  EXPECT_NEAR(r.mass_p, 21.00591, 1e-3);
  EXPECT_NEAR(r.mass_cod, 736.9899, 1e-2);
  // x = 50 x 0.5 x 0.068615 x 17.968 x 0.2265 = 6.98: (log10 x - 2) < 0, rating 0.
  EXPECT_NEAR(r.rating_term, 6.981223, 1e-4);
  EXPECT_EQ(r.rating, 0);

  // Record: results stored, lot concentrations left per 100 (COD per 10000).
  EXPECT_EQ(lot.feedlot_number, 1);
  EXPECT_FLOAT_EQ(lot.n_mass, static_cast<float>(r.mass_n));
  EXPECT_FLOAT_EQ(lot.out_cod_conc, static_cast<float>(r.conc_cod));
  EXPECT_FLOAT_EQ(lot.n_conc, 5.0f);
  EXPECT_FLOAT_EQ(lot.p_conc, 1.0f);
  EXPECT_FLOAT_EQ(lot.cod_conc, 0.5f);
}

// Lot and upslope areas of curve number 100 run off the whole 2 inches.
FeedlotResult mix(double lot_acres, double upslope_acres) {
  stormcalc::Run run;
  make_cells(run, 1, 10.0f, 2.0f);
  FEEDLOT_INFO lot;
  lot.area1 = static_cast<float>(lot_acres);
  lot.area1_cn = 100.0f;
  lot.upslope_area[0] = static_cast<float>(upslope_acres);
  lot.upslope_cn[0] = 100.0f;
  lot.n_conc = 100.0f;
  lot.factor_area[0] = static_cast<float>(lot_acres);
  lot.factor_n[0] = 10.0f;
  return FEEDLOT(run, 1, 2.0, lot, 1);
}

TEST(Feedlot, MixingVolumeAndExcess) {
  struct Case {
    double lot_acres, upslope_acres;
    double v1, mixed, excess, total;
  };
  const Case cases[] = {
      {20, 25, 40, 70, 20, 90},  // V1 40 > 30: mixes 40 + 30, sends 50 - 30 past the lot
      {10, 25, 20, 70, 0, 70},   // V1 20: mixes 20 + 50, no excess
      // V1 40 over only 10 from above: mixes the 10 there is (not 30), no
      // negative excess.
      {20, 5, 40, 50, 0, 50},
  };
  for (const Case& tc : cases) {
    FeedlotResult r = mix(tc.lot_acres, tc.upslope_acres);
    EXPECT_DOUBLE_EQ(r.lot_runoff, tc.v1);
    EXPECT_DOUBLE_EQ(r.mixed_volume, tc.mixed);
    EXPECT_DOUBLE_EQ(r.excess_volume, tc.excess);
    EXPECT_DOUBLE_EQ(r.total_volume, tc.total);
    // No buffers: N = V_mix x 10 x 1 + excess x 12; concentration = N / V.
    EXPECT_NEAR(r.load_n, tc.mixed * 10.0 + tc.excess * 12.0, 1e-9);
    EXPECT_NEAR(r.conc_n, (tc.mixed * 10.0 + tc.excess * 12.0) / tc.total, 1e-9);
  }
}

TEST(Feedlot, PavedBufferRemovalsFromTravelTime) {
  // 120 ft of paved buffer (given as 1.0) at a slope where 10^(0.5 log10 S +
  // 0.18) = 2 ft/s: T_p = 60 s (uncapped, though exactly at the cap),
  // S_N = 0.047 x 60 + 25.5 = 28.32, S_P = 0.36 x 60 - 21.2 = 0.4,
  // S_COD = 0.33 x 60 + 15.95 = 35.75. No vegetated buffer: the given
  // vegetated removals become 0.
  stormcalc::Run run;
  make_cells(run, 1);
  FEEDLOT_INFO lot;
  lot.area1 = 1.0f;
  lot.area1_cn = 90.0f;
  lot.veg_removal_n = 50.0f;
  lot.veg_removal_p = 50.0f;
  lot.veg_removal_cod = 50.0f;
  lot.paved_removal_p = 12.0f;  // given: kept
  lot.buffer_slope[0] = 1.7460634f;
  lot.buffer_surface_condition[0] = 1.0f;
  lot.buffer_slope_length[0] = 120;
  FeedlotResult r = FEEDLOT(run, 1, 2.0, lot, 1);
  EXPECT_NEAR(r.time_paved, 60.0, 1e-4);
  EXPECT_EQ(r.time_vegetated, 0.0);
  EXPECT_NEAR(r.paved_n, 28.32, 1e-4);
  EXPECT_NEAR(r.paved_cod, 35.75, 1e-4);
  EXPECT_DOUBLE_EQ(r.paved_p, 12.0);
  EXPECT_EQ(r.veg_n, 0.0);
  EXPECT_EQ(r.veg_p, 0.0);
  EXPECT_EQ(r.veg_cod, 0.0);
  EXPECT_NEAR(r.pass_n, 1 - 0.2832, 1e-6);

  // The same length with the computed S_P: 0.4.
  lot.paved_removal_p = 0;
  EXPECT_NEAR(FEEDLOT(run, 1, 2.0, lot, 1).paved_p, 0.4, 1e-4);
}

TEST(Feedlot, RemovalsAreBoundedAndShortBuffersRemoveNothing) {
  stormcalc::Run run;
  make_cells(run, 1);
  FEEDLOT_INFO lot;
  lot.area1 = 1.0f;
  lot.area1_cn = 90.0f;
  // 1 ft of vegetated buffer at 2 ft/s: T_v = 0.5 s, every log formula negative -> 0.
  lot.buffer_slope[0] = 10.0f;
  lot.buffer_surface_condition[0] = -1.0f;
  lot.buffer_slope_length[0] = 1;
  lot.paved_removal_n = 150.0f;  // given above 100: bounded
  FeedlotResult r = FEEDLOT(run, 1, 2.0, lot, 1);
  EXPECT_NEAR(r.time_vegetated, 0.5, 1e-6);
  EXPECT_EQ(r.veg_n, 0.0);
  EXPECT_EQ(r.veg_p, 0.0);
  EXPECT_EQ(r.veg_cod, 0.0);
  EXPECT_EQ(r.paved_n, 100.0);
  EXPECT_EQ(r.pass_n, 0.0);

  // A negative buffer length gives a negative travel time: no removal, no NaN.
  lot.buffer_slope_length[0] = -50;
  lot.paved_removal_n = 0;
  r = FEEDLOT(run, 1, 2.0, lot, 1);
  EXPECT_EQ(r.veg_n, 0.0);
  EXPECT_EQ(r.pass_n, 1.0);
}

TEST(Feedlot, Rating) {
  // Lot of CN 100 on 20 ac (V1 60) under 3 in, 50 ac-in from above, given
  // vegetated removals ignored (no buffers), COD 5000 ppm with factor 50:
  // x = 50 x 0.5 x 1 x 90 x 0.2265 = 509.625, V = 110:
  // rating = whole part of (log10 x - 2) / 3 x (0.1 log10 V + 0.8) x 100 = 23.
  stormcalc::Run run;
  make_cells(run, 1, 10.0f, 3.0f);
  FEEDLOT_INFO lot;
  lot.area1 = 20.0f;
  lot.area1_cn = 100.0f;
  lot.upslope_area[0] = 50.0f / 3.0f;
  lot.upslope_cn[0] = 100.0f;
  lot.cod_conc = 5000.0f;
  lot.veg_removal_cod = 10.0f;
  lot.factor_area[0] = 20.0f;
  lot.factor_cod[0] = 50.0f;
  FeedlotResult r = FEEDLOT(run, 1, 3.0, lot, 1);
  EXPECT_NEAR(r.rating_term, 509.625, 1e-3);
  EXPECT_EQ(r.rating, 23);
  EXPECT_EQ(lot.rating, 23);

  // No COD in the lot's runoff: the rating term is 0, rating 0.
  FEEDLOT_INFO clean = lot;
  clean.cod_conc = 0;
  EXPECT_EQ(FEEDLOT(run, 1, 3.0, clean, 1).rating, 0);
}

TEST(Feedlot, NoRunoffAndNoLotAreaGiveZerosNotNaN) {
  stormcalc::Run run;
  make_cells(run, 1, 10.0f, 0.5f);
  FEEDLOT_INFO lot = typical_lot();
  lot.area1_cn = 60.0f;
  lot.upslope_cn[0] = 60.0f;
  lot.adjacent_cn[0] = 60.0f;
  lot.roofed_area = 0;
  lot.area1 = 0;  // a lot of no area: no area factor
  FeedlotResult r = FEEDLOT(run, 1, 0.5, lot, 1);
  EXPECT_EQ(r.total_volume, 0.0);
  EXPECT_EQ(r.factor_n, 0.0);
  EXPECT_EQ(r.conc_n, 0.0);
  EXPECT_EQ(r.conc_cod, 0.0);
  EXPECT_EQ(r.mass_n, 0.0);
  EXPECT_EQ(r.rating, 0);
}

TEST(Pntsrc, FeedlotsAddToTheCell) {
  stormcalc::Run run;
  make_cells(run, 2, 10.0f, 3.0f);
  run.switches.source_accounting = true;
  COLLUMN_INFO& c = run.cell(1);
  c.feedlots = {typical_lot(), typical_lot()};
  c.runoff.N_runoff = 1.0f;
  c.runoff.soluble_n = 10.0f;
  PntsrcResult r = PNTSRC(run, 1, 2);

  const double n = 2 * 23.12183, p = 2 * 21.00591, cod = 2 * 736.9899;
  EXPECT_NEAR(r.n, n, 2e-3);
  EXPECT_NEAR(c.runoff.N_runoff, 1.0 + n / 10.0, 2e-4);
  EXPECT_NEAR(c.runoff.P_runoff, p / 10.0, 2e-4);
  EXPECT_NEAR(c.runoff.COD_runoff, cod / 10.0, 2e-3);
  EXPECT_NEAR(c.runoff.soluble_n, 10.0 + n, 2e-3);
  EXPECT_NEAR(c.runoff.soluble_cod, cod, 2e-2);
  EXPECT_EQ(c.feedlots[1].feedlot_number, 2);
  ASSERT_TRUE(c.feedlot_totals.has_value());
  EXPECT_NEAR(c.feedlot_totals->n_total, n, 2e-3);
  EXPECT_NEAR(c.feedlot_totals->cod_total, cod, 2e-2);
  EXPECT_NEAR(run.binary.cell_source.get_real(src::kFeedlotN), n, 2e-3);
  EXPECT_NEAR(run.binary.cell_source.get_real(src::kFeedlotP), p, 2e-3);
  EXPECT_NEAR(run.binary.cell_source.get_real(src::kFeedlotCod), cod, 2e-2);
}

TEST(Pntsrc, SinkholeKeepsItsSolubleYieldAndOneLotHasNoTotals) {
  stormcalc::Run run;
  make_cells(run, 1, 10.0f, 3.0f);
  COLLUMN_INFO& c = run.cell(1);
  c.feedlots = {typical_lot()};
  PntsrcResult r = PNTSRC(run, 1, 0);
  EXPECT_NEAR(c.runoff.N_runoff, r.n / 10.0, 1e-5);
  EXPECT_EQ(c.runoff.soluble_n, 0.0f);
  EXPECT_FALSE(c.feedlot_totals.has_value());
  EXPECT_EQ(run.binary.cell_source.get_real(src::kFeedlotN), 0.0f);  // source accounting off
}

TEST(Pntsrc, Traces) {
  stormcalc::Run run;
  make_cells(run, 4, 10.0f, 3.0f);
  run.trace.set_c(19, 1);
  run.cell(3).feedlots = {FEEDLOT_INFO{}};  // a blank lot yields nothing
  Console console(run);
  PNTSRC(run, 3, 4);
  EXPECT_EQ(console.text(),
            "FEEDLOT routine: \n"
            "   Input:  3...col_number    1...feedlot_number \n"
            "           3.000000...rainfall \n"
            "   Output: 0.000000...feedlot_N     0.000000...feedlot_P\n"
            "           0.000000...feedlot_COD\n"
            "PNTSRC routine: \n"
            "   Input:  3...col_number    4...rec_column \n"
            "   Output: 0.000000...psrc_N     0.000000...psrc_P\n"
            "           0.000000...psrc_COD\n");
}

TEST(Pntsrc, BadValuesStopWithAMessageNamingTheCell) {
  struct Case {
    const char* name;
    void (*spoil)(COLLUMN_INFO&);
    const char* message;
  };
  const Case cases[] = {
      {"cell of no area", [](COLLUMN_INFO& c) { c.cell_area = 0; },
       "\nError: Feedlot loads per acre of cell 1 (cell number 17) cannot be computed: cell_area "
       "(acres) is 0\n"},
      {"NaN lot concentration", [](COLLUMN_INFO& c) { c.feedlots[0].n_conc = std::nanf(""); },
       "\nError: Feedlot outflow of cell 1 (cell number 17) cannot be computed: nitrogen "
       "concentration is nan\n"},
      {"infinite upslope area",
       [](COLLUMN_INFO& c) {
         c.feedlots[0].upslope_area[0] = std::numeric_limits<float>::infinity();
       },
       "\nError: Feedlot rating of cell 1 (cell number 17) cannot be computed: COD rating term is "
       "inf\n"},
      {"NaN removal", [](COLLUMN_INFO& c) { c.feedlots[0].paved_removal_cod = std::nanf(""); },
       "\nError: Feedlot rating of cell 1 (cell number 17) cannot be computed: COD rating term is "
       "nan\n"},
      {"lot area beyond single precision loads",
       [](COLLUMN_INFO& c) { c.feedlots[0].adjacent_area[0] = 3.0e38f; },
       "\nError: Feedlot outflow of cell 1 (cell number 17) cannot be computed: nitrogen mass is "
       "inf\n"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    stormcalc::Run run;
    make_cells(run, 2, 10.0f, 3.0f);
    COLLUMN_INFO& c = run.cell(1);
    c.col_number = 17;
    c.feedlots = {typical_lot()};
    tc.spoil(c);
    testing::expect_stop(
        run, [&] { PNTSRC(run, 1, 2); }, tc.message);
  }
}

}  // namespace
}  // namespace stormcalc

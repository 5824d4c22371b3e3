/*
 * Checks how calc_sed turns eroded sediment into the nitrogen and phosphorus attached to it. Each
 * case starts from the same silt cell, changes what it needs and passes the gully sediment in
 * pounds as the last argument. The overland share comes back in the result, while the totals
 * including gullies are written to the cell's runoff record. Input without a usable value must
 * stop the run before those totals are touched.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "chemicals/nutrients.h"
#include "engine_test_support.h"

namespace stormcalc {
namespace {

using testing::CapturedRun;
using testing::expect_stop;

// 2000 pounds eroded from 10 acres of silt with 0.001 N and 0.0005 P.
COLLUMN_INFO& silt_cell(stormcalc::Run& run) {
  COLLUMN_INFO& c = run.cell(1);
  c.cell_area = 10;
  c.soil.soil_id = 2;
  c.soil.soil_n = 0.001f;
  c.soil.soil_p = 0.0005f;
  c.runoff.eroded_sediment = 2000;
  // Returned by reference, so callers change the run's own cell.
  return c;
}

TEST(CalcSed, OverlandSedimentAndGullies) {
  // S = 2000 / 10 x 1.1206 = 224.12 kg/ha; ER = 7.4 x 224.12^-0.2 x 1.0 = 2.506892
  // N_a = 0.001 x 224.12 x 2.506892 = 0.561845; N = 10 x N_a / 1.1206 = 5.013784 lb; P half.
  CapturedRun t;
  silt_cell(t.run);
  const CalcSedResult r = calc_sed(t.run, 1, 0);
  EXPECT_NEAR(r.sediment_kg_ha, 224.12, 1e-9);
  EXPECT_NEAR(r.overland_enrichment, 2.506892, 1e-6);
  EXPECT_NEAR(r.ovrlnd_n, 5.013784, 1e-5);
  EXPECT_NEAR(r.ovrlnd_p, 2.506892, 1e-5);
  EXPECT_NEAR(t.run.cell(1).runoff.tot_N_within_cell, 5.013784, 1e-5);

  // A 3-ton clay gully (N 0.002, P 0.001): S_g = 6000 / 10 x 1.1206 = 672.36,
  // ER_g = 7.4 x 672.36^-0.2 x 1.15 = 2.314244; N_a += 0.002 x 672.36 x 2.314244 = 3.112029
  // total N = 10 x (0.561845 + 3.112029) / 1.1206 = 32.784714 lb, P half of it.
  CapturedRun g;
  // The gully record holds 3 tons of soil type 3, and the call passes the same amount in pounds, 3
  // x 2000 = 6000.
  silt_cell(g.run).gullies.push_back({3, 3, 0.002f, 0.001f});
  const CalcSedResult rg = calc_sed(g.run, 1, 6000);
  EXPECT_NEAR(rg.ovrlnd_n, 5.013784, 1e-5);  // the overland part alone
  EXPECT_NEAR(rg.last_enrichment, 2.314244, 1e-6);
  EXPECT_NEAR(g.run.cell(1).runoff.tot_N_within_cell, 32.784714, 1e-4);
  EXPECT_NEAR(g.run.cell(1).runoff.tot_P_within_cell, 16.392357, 1e-4);
}

// Zero sediment needs its own path: 0^-0.2 is infinite, and multiplying that by 0 would give NaN
// instead of no load. The gully of 0 tons shows that high nutrient fractions add nothing without
// sediment.
TEST(CalcSed, NoSedimentOrOpenWaterCarriesNothing) {
  CapturedRun t;
  silt_cell(t.run).runoff.eroded_sediment = 0;
  t.run.cell(1).gullies.push_back({0, 2, 0.5f, 0.5f});
  const CalcSedResult r = calc_sed(t.run, 1, 0);
  EXPECT_EQ(r.ovrlnd_n, 0.0);
  EXPECT_EQ(r.last_enrichment, 0.0);
  EXPECT_EQ(t.run.cell(1).runoff.tot_N_within_cell, 0.0f);

  CapturedRun w;
  silt_cell(w.run).soil.soil_id = 5;  // water: texture factor 0
  EXPECT_EQ(calc_sed(w.run, 1, 0).ovrlnd_n, 0.0);
}

TEST(CalcSed, Trace) {
  CapturedRun t;
  silt_cell(t.run);
  t.run.trace.set_c(3, 1);
  calc_sed(t.run, 1, 0);
  // With no gully the within-cell totals equal the overland values.
  EXPECT_EQ(t.console(),
            "CALC_SED routine: \n"
            "   Input:  1...col_number\n"
            "   Output: 5.013784...ovrlnd_N    2.506892...ovrlnd_P\n"
            "           0.000000...total_gully_sediment \n"
            "           5.013784...tot_N_within_cell   2.506892...tot_P_within_cell\n");
}

TEST(CalcSed, RefusesWhatHasNoSoundValue) {
  struct Case {
    const char* name;
    int soil;
    int gully_soil;  // 0: no gully
    float area;
    float eroded;
    const char* message;
  };
  // The two sediment rows fail at different steps. A negative amount raised to -0.2 is already
  // NaN, so the enrichment ratio is named. An infinite amount gives a ratio of 0, which is finite,
  // and only infinity x 0 in the nitrogen load becomes NaN.
  const Case cases[] = {
      {"soil type 0", 0, 0, 10, 2000,
       "\nError: cell 1 (cell number 1) has soil_id 0; soil types are 1 sand, 2 silt, 3 clay, 4 "
       "peat, 5 water\n"},
      {"gully soil type 6", 2, 6, 10, 2000,
       "\nError: cell 1 (cell number 1) has gully soil type 6; soil types are 1 sand, 2 silt, 3 "
       "clay, 4 peat, 5 water\n"},
      {"zero area", 2, 0, 0, 2000,
       "\nError: sediment-attached nutrients of cell 1 (cell number 1) cannot be computed: cell "
       "area "
       "(acres) is 0\n"},
      {"negative sediment", 2, 0, 10, -2000,
       "\nError: sediment-attached nutrients of cell 1 (cell number 1) cannot be computed: "
       "enrichment ratio is -nan\n"},
      {"infinite sediment", 2, 0, 10, std::numeric_limits<float>::infinity(),
       "\nError: sediment-attached nutrients of cell 1 (cell number 1) cannot be computed: "
       "overland "
       "attached nitrogen (pounds) is -nan\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CapturedRun t;
    COLLUMN_INFO& c = silt_cell(t.run);
    c.soil.soil_id = k.soil;
    c.cell_area = k.area;
    c.runoff.eroded_sediment = k.eroded;
    // The gully's soil type is checked even though the call passes 0 pounds of gully sediment.
    if (k.gully_soil != 0) c.gullies.push_back({1, k.gully_soil, 0, 0});
    expect_stop(
        t.run, [&] { calc_sed(t.run, 1, 0); }, k.message);
    EXPECT_EQ(c.runoff.tot_N_within_cell, 0.0f);  // nothing half-written
  }
}

}  // namespace
}  // namespace stormcalc

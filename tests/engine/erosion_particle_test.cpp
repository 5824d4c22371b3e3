/*
 * Checks how eroded soil is split into particle classes and turned into the sediment a cell starts
 * with. The first two tests pin the fraction table and its lookup. The others prepare cell 1
 * through one helper, change the inputs under test, call initial_sediment and then read the run's
 * sediment arrays, the watershed erosion totals, the increment count or the console text. Sediment
 * from upstream counts in the inflow rate but not in the available amount, so the two are checked
 * separately.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine_test_support.h"
#include "erosion/initial_sediment.h"
#include "run/particle_classes.h"

namespace stormcalc {
namespace {

using testing::CapturedRun;
using testing::expect_stop;

TEST(ParticleClasses, EachSoilRowSplitsAllItsSoil) {
  // A typo in the table would create or lose sediment in every cell of that soil.
  for (int soil = kSoilSand; soil <= kSoilPeat; ++soil) {
    double sum = 0;
    // Classes count from 1, so column 0 stays out of the sum. Sand gives 0.02 + 0.02 + 0.16 + 0.20
    // + 0.60 = 1.
    for (int k = 1; k <= kParticleClasses; ++k) sum += kClassFractionTable[soil][k];
    EXPECT_NEAR(sum, 1.0, 1e-12) << "soil " << soil;
  }
  // Water is the exception to the sum of 1: its row holds zeros, in keeping with the water cell
  // test below, where 1000 eroded pounds make nothing available.
  for (int k = 1; k <= kParticleClasses; ++k) EXPECT_EQ(kClassFractionTable[kSoilWater][k], 0);
}

TEST(ParticleClasses, TextureOutsideTheTableStopsNamingTheCell) {
  struct Case {
    const char* name;
    int soil;
    // Label the message puts before the bad value, which tells a cell's own soil from its gully
    // soil.
    const char* what;
    const char* message;
  };
  const Case cases[] = {
      {"soil 0", 0, "soil_id",
       "\nError: cell 2 (cell number 41) has soil_id 0; soil types are 1 sand, 2 silt, 3 clay, 4 "
       "peat, 5 water\n"},
      {"soil 6", 6, "soil_id",
       "\nError: cell 2 (cell number 41) has soil_id 6; soil types are 1 sand, 2 silt, 3 clay, 4 "
       "peat, 5 water\n"},
      {"gully soil -1", -1, "gully soil type",
       "\nError: cell 2 (cell number 41) has gully soil type -1; soil types are 1 sand, 2 silt, 3 "
       "clay, 4 peat, 5 water\n"},
      {"gully soil 7", 7, "gully soil type",
       "\nError: cell 2 (cell number 41) has gully soil type 7; soil types are 1 sand, 2 silt, 3 "
       "clay, 4 peat, 5 water\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedRun t;
    // The cell number differs from the index 2, so a message that printed one in place of the
    // other would fail.
    t.run.cell(2).col_number = 41;
    expect_stop(
        t.run, [&] { class_fractions(t.run, 2, c.soil, c.what); }, c.message);
  }
  CapturedRun ok;
  // The label is left out here, so its default applies; 0.50 is exact in binary and can be
  // compared with EXPECT_EQ.
  EXPECT_EQ(class_fractions(ok.run, 1, kSoilSilt)[kSmallAggregate], 0.50);
}

// Cell 1: sand, 10 acres, 1000 pounds eroded, hydrograph of 3600 s.
COLLUMN_INFO& sand_cell(stormcalc::Run& run) {
  COLLUMN_INFO& c = run.cell(1);
  c.soil.soil_id = kSoilSand;
  c.cell_area = 10;
  // Equal to the cell area, so the full 1000 pounds count; the pond case lowers it to 5 of 10
  // acres and keeps 500.
  c.area_not_terraced = 10;
  c.runoff.eroded_sediment = 1000;
  // Sets only the increment count in these tests; the rates are spread over the 3600 s that
  // callers pass in.
  c.runoff.overland_duration = 1000;
  return c;
}

TEST(InitialSediment, SplitsOwnSedimentAndAddsPondsAndUpstream) {
  CapturedRun t;
  sand_cell(t.run);
  // 1000 lb x (0.02, 0.02, 0.16, 0.20, 0.60); over 3600 s.
  const int n = initial_sediment(t.run, 1, 400, 3600, true);
  EXPECT_EQ(n, 3);  // ceil(1000 s / 400 s)
  // Slot 0 is a filler that keeps the indexes equal to the class numbers.
  const double available[] = {0, 20, 20, 160, 200, 600};
  // Available pounds over 3600 s, for example 600 / 3600 = 0.1666667; the rounding to seven
  // decimals is why the check allows 1e-7.
  const double rate[] = {0, 0.0055556, 0.0055556, 0.0444444, 0.0555556, 0.1666667};
  for (int k = 1; k <= 5; ++k) {
    EXPECT_NEAR(t.run.sediment.available[k], available[k], 1e-9) << k;
    EXPECT_NEAR(t.run.sediment.inflow_rate[k], rate[k], 1e-7) << k;
    // cumulative upland erosion in tons: available / 2000
    EXPECT_NEAR(t.run.watershed_upland_erosion[k], available[k] / 2000, 1e-7) << k;
  }

  // Half the cell behind ponds that release 0.1 t of sand; 36 lb of clay from
  // a gully upstream. Sand: 500 x 0.6 + 200 = 500 lb; clay rate (36 + 10) / 3600.
  CapturedRun u;
  COLLUMN_INFO& c = sand_cell(u.run);
  c.area_not_terraced = 5;
  // In tons, while the available amount is in pounds: 0.1 x 2000 = 200. As a float it gives about
  // 200.000003, hence the wider tolerance of the sand check.
  c.runoff.sediment_yield[kSand] = 0.1f;
  c.runoff.sediment_in[kClay] = 36;
  initial_sediment(u.run, 1, 400, 3600, false);
  EXPECT_NEAR(u.run.sediment.available[kSand], 500, 1e-4);
  EXPECT_NEAR(u.run.sediment.inflow_rate[kClay], 46.0 / 3600, 1e-9);
  // The sinkhole pass adds nothing to the watershed's upland erosion.
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(u.run.watershed_upland_erosion[k], 0.0f);
}

TEST(InitialSediment, WaterCellPassesOnlyUpstreamSediment) {
  CapturedRun t;
  COLLUMN_INFO& c = sand_cell(t.run);
  c.soil.soil_id = kSoilWater;
  // 720 lb over 3600 s is the 0.2 lb/s expected below.
  c.runoff.sediment_in[kSilt] = 720;
  initial_sediment(t.run, 1, 400, 3600, true);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(t.run.sediment.available[k], 0.0) << k;
  EXPECT_NEAR(t.run.sediment.inflow_rate[kSilt], 0.2, 1e-12);
  EXPECT_EQ(t.run.sediment.inflow_rate[kSand], 0.0);
}

TEST(InitialSediment, HydrographWithoutDuration) {
  // Nothing to carry: rates stay 0 and no increments are needed.
  CapturedRun t;
  COLLUMN_INFO& c = sand_cell(t.run);
  c.runoff.eroded_sediment = 0;
  // The overland duration is still 1000 s, so a zero increment length must give a count of 0 and
  // not a division by it.
  EXPECT_EQ(initial_sediment(t.run, 1, 0, 0, true), 0);
  EXPECT_EQ(t.run.sediment.inflow_rate[kSand], 0.0);

  // Sediment but no time to spread it over: refused, naming the cell.
  CapturedRun u;
  sand_cell(u.run);
  expect_stop(
      u.run, [&] { initial_sediment(u.run, 1, 0, 0, true); },
      "\nError: sediment inflow rate of cell 1 (cell number 1) cannot be computed: hydrograph "
      "duration (seconds) is 0\n");
}

TEST(InitialSediment, RefusesSoilTypeWithoutTableRow) {
  CapturedRun t;
  // Soil 9 enters through the cell record here, so the refusal must also work from within
  // initial_sediment.
  sand_cell(t.run).soil.soil_id = 9;
  expect_stop(
      t.run, [&] { initial_sediment(t.run, 1, 400, 3600, true); },
      "\nError: cell 1 (cell number 1) has soil_id 9; soil types are 1 sand, 2 silt, 3 clay, 4 "
      "peat, "
      "5 water\n");
}

TEST(InitialSediment, SedimentTrace) {
  CapturedRun t;
  sand_cell(t.run);
  t.run.trace.set_sediment(true);
  initial_sediment(t.run, 1, 400, 3600, true);
  // The erosion column is the available pounds over 2000, as in 600 / 2000 = 0.3.
  EXPECT_EQ(t.console(),
            "INITIAL SEDIMENT INFORMATION \n"
            "                       sediment   sediment   overland  Cumul.\n"
            "  particle             flow rate  flow rate  available  area\n"
            "    size    fraction      into     within    sediment  erosion\n"
            "--------------------------------------------------------------\n"
            "1      0.020000    0.005556    0.000000     20.000000     0.010000\n"
            "2      0.020000    0.005556    0.000000     20.000000     0.010000\n"
            "3      0.160000    0.044444    0.000000     160.000000     0.080000\n"
            "4      0.200000    0.055556    0.000000     200.000000     0.100000\n"
            "5      0.600000    0.166667    0.000000     600.000000     0.300000\n");
}

}  // namespace
}  // namespace stormcalc

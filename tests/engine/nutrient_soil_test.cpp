#include <gtest/gtest.h>

#include <string>

#include "chemicals/nutrients.h"
#include "chemicals/soil_density.h"
#include "engine_test_support.h"

namespace stormcalc {
namespace {

namespace src = layout::cell_source;
using testing::CapturedRun;
using testing::expect_stop;

TEST(BulkDensity, ByTextureWithTrace) {
  const std::pair<int, double> cases[] = {{1, 1.6}, {2, 1.3}, {3, 1.4}, {4, 1.2},
                                          {5, 0.0}, {0, 0.0}, {7, 0.0}};
  for (const auto& [soil, density] : cases) {
    CapturedRun t;
    EXPECT_EQ(bulk_dens(t.run, soil), density) << soil;
  }
  CapturedRun t;
  t.run.trace.set_c(1, 1);
  bulk_dens(t.run, 2);
  bulk_dens(t.run, 5);
  bulk_dens(t.run, 7);
  EXPECT_EQ(t.console(),
            "BULK_DENS routine: \n   Input:    2 = Silt soil type\n"
            "   Output: 1.3...Bulk_Density\n"
            "BULK_DENS routine: \n   Input:    5 = Water cell\n"
            "   Output: 0.0...Bulk_Density\n"
            "BULK_DENS routine: \n   Input:    7 = Unknown soil type\n"
            "   Output: 0.0...Bulk_Density\n");
}

// A fertilized silt cell in a 2-inch storm with 1.5 ppm nitrogen in the rain.
COLLUMN_INFO& silt_cell(stormcalc::Run& run) {
  run.watershed.storm_rainfall = 2.0;
  run.watershed.rainfall_n_conc = 1.5;
  COLLUMN_INFO& c = run.cell(1);
  c.soil.soil_id = 2;
  c.soil.pore_water_n = 10;
  c.soil.pore_water_p = 2;
  c.soil.n_leach_extraction = 0.25f;
  c.soil.n_runoff_extraction = 0.05f;
  c.soil.p_leach_extraction = 0.1f;
  c.soil.p_runoff_extraction = 0.02f;
  c.management.n_fertilizer = 50;
  c.management.p_fertilizer = 20;
  c.management.n_availability = 40;
  c.management.p_availability = 20;
  return c;
}

TEST(SoilNutr, FertilizedSiltInAStorm) {
  // P = 50.8 mm, Q = 0.8 in = 20.32 mm; silt: phi = 1 - 1.3/2.65 = 0.509434, T = 5.09434 mm.
  // SN = 10 x 0.1 x phi + 0.4 x 50 x 1.1206 = 0.509434 + 22.412 = 22.921434 kg/ha
  // SP = 2 x 0.1 x phi + 0.2 x 20 x 1.1206 = 0.101887 + 4.4824 = 4.584287; SP0 = 0.101887
  // R = 1.5 x 50.8 x 0.01 = 0.762; E = 50.8 - 5.09434 = 45.70566; I = E - Q = 25.38566
  // F = 1e-5 / phi = 1.962963e-5; kdN = 0.25/T, krN = 0.05/T, kdP = 0.1/T, krP = 0.02/T
  // N: (SN F - 1.5e-6)(e^-kdN I - e^-(kdN I + krN Q)) / F = 4.48439e-4 x (0.287717 - 0.235695)
  //    / F = 1.18843; + R Q / E = 0.33878; / 1.1206 = 1.36285 lb/acre
  // P: (SP - SP0)(0.607556 - 0.560971) = 0.20881; + SP0 krP Q = 0.0081283; / 1.1206 = 0.19359
  CapturedRun t;
  silt_cell(t.run);
  const SoilNutrResult r = soil_nutr(t.run, 1, 0.8);
  EXPECT_NEAR(r.porosity, 0.509434, 1e-6);
  EXPECT_NEAR(r.total_porosity, 5.09434, 1e-5);
  EXPECT_NEAR(r.soluble_n, 22.921434, 1e-5);
  EXPECT_NEAR(r.effective_infiltration, 25.38566, 1e-5);
  EXPECT_NEAR(r.n_runoff, 1.36285, 1e-5);
  EXPECT_NEAR(r.p_runoff, 0.19359, 1e-5);
  // Origin shares: rain and soil 0.762 + 0.509434 against fertilizer 22.412.
  EXPECT_NEAR(r.n_rain_soil_share, 1.271434 / 23.683434, 1e-6);
  EXPECT_NEAR(r.p_fertilizer_share, 4.4824 / 4.584287, 1e-6);
  EXPECT_EQ(t.console(), "");  // no switch, no trace
}

TEST(SoilNutr, SmallStormAndWaterCell) {
  // 0.15 inch = 3.81 mm on silt stays within T = 5.09 mm: nothing moves.
  CapturedRun t;
  silt_cell(t.run).runoff.runoff = 0.1f;
  t.run.watershed.storm_rainfall = 0.15f;
  const SoilNutrResult small = soil_nutr(t.run, 1, 0.1);
  EXPECT_EQ(small.effective_rainfall, 0.0);
  EXPECT_EQ(small.n_runoff, 0.0);
  EXPECT_EQ(small.p_runoff, 0.0);

  // Open water passes the rain's nitrogen: 1 in at 1.5 ppm, R = 0.381 kg/ha = 0.34 lb/acre.
  CapturedRun w;
  silt_cell(w.run).soil.soil_id = 5;
  w.run.watershed.storm_rainfall = 1.0;
  const SoilNutrResult water = soil_nutr(w.run, 1, 0.9);
  EXPECT_NEAR(water.rain_n, 0.381, 1e-9);
  EXPECT_NEAR(water.n_runoff, 0.381 / 1.1206, 1e-9);
  EXPECT_EQ(water.p_runoff, 0.0);
  EXPECT_EQ(water.porosity_factor, 0.0);
}

TEST(SoilNutr, SourceAccountingRecordsOriginShares) {
  CapturedRun t;
  silt_cell(t.run);
  t.run.switches.source_accounting = true;
  const SoilNutrResult r = soil_nutr(t.run, 1, 0.8);
  const auto& rec = t.run.binary.cell_source;
  EXPECT_FLOAT_EQ(rec.get_real(src::kNRainSoil),
                  static_cast<float>(r.n_runoff * r.n_rain_soil_share));
  EXPECT_FLOAT_EQ(rec.get_real(src::kNFertilizer),
                  static_cast<float>(r.n_runoff * r.n_fertilizer_share));
  EXPECT_FLOAT_EQ(rec.get_real(src::kPSoil), static_cast<float>(r.p_runoff * r.p_soil_share));
  EXPECT_FLOAT_EQ(rec.get_real(src::kPFertilizer),
                  static_cast<float>(r.p_runoff * r.p_fertilizer_share));
  EXPECT_NEAR(rec.get_real(src::kNRainSoil) + rec.get_real(src::kNFertilizer), r.n_runoff, 1e-6);

  // Without fertilizer or soil phosphorus the shares are 0, not 0/0.
  CapturedRun u;
  COLLUMN_INFO& c = silt_cell(u.run);
  c.soil.pore_water_p = 0;
  c.management.p_fertilizer = 0;
  u.run.switches.source_accounting = true;
  const SoilNutrResult none = soil_nutr(u.run, 1, 0.8);
  EXPECT_EQ(none.p_soil_share, 0.0);
  EXPECT_EQ(none.p_fertilizer_share, 0.0);
}

TEST(SoilNutr, Traces) {
  CapturedRun t;
  COLLUMN_INFO& c = silt_cell(t.run);
  c.soil.soil_id = 5;
  t.run.watershed.storm_rainfall = 1.0;
  t.run.trace.set_b(6, 1);
  t.run.trace.set_c(26, 1);
  soil_nutr(t.run, 1, 0.5);
  EXPECT_EQ(t.console(),
            "****\n"
            "1.11 CALCULATE NUTRIENT RUNOFF VALUES\n"
            "INPUTS: rainfall 25.400000(mm) runoff 12.700000(mm) porosity 1.000000\n"
            "        Nit fert. rate 56.030000(kg/ha) p fert. rate 22.412000(kg/ha)\n"
            "        Nit avail. 40(per)  p avail. 20(per)  soil pore Nit 10.000000 (ppm)\n"
            "        soil pore p 2.000000(ppm) n leaching extract. 0.250000\n"
            "        p leaching extract. 0.100000 n runoff extrct. 0.050000\n"
            "        p runoff extract. 0.020000\n"
            "INTER:  soluble nitrogen 23.412000(kg/ha) soluble phosphorus 4.682400 (kg/ha)\n"
            "        effective infiltration 2.700000(mm) total porosity 10.000000(mm)\n"
            "        effective rainfall 15.400000(mm) porosity factor 0.000000\n"
            "        avail soil n 0.000000(kg/ha) avail soil p 0.000000(kg/ha) init phos "
            "0.000000(kg/ha)\n"
            "        avail rainfall n 0.000000(kg/ha)\n"
            "        down. mov. n 0.000000  down. mov. p 0.000000  runoff mov. n 0.000000  "
            "runoff mov. p 0.000000\n"
            "SOIL_NUTR routine: \n"
            "   Input:  1...col_number   0.500000...runoff\n"
            "   Output: 0.339996...N_runoff     0.000000...P_runoff\n");
}

TEST(SoilNutr, RefusesUnknownSoilAndNonFiniteLoads) {
  CapturedRun t;
  silt_cell(t.run).soil.soil_id = 6;
  expect_stop(
      t.run, [&] { soil_nutr(t.run, 1, 0.8); },
      "\nError: cell 1 (cell number 1) has soil_id 6; soil types are 1 sand, 2 silt, 3 clay, 4 "
      "peat, "
      "5 water\n");

  // An absurd extraction coefficient overflows the exponential.
  CapturedRun u;
  silt_cell(u.run).soil.n_leach_extraction = -1e30f;
  expect_stop(
      u.run, [&] { soil_nutr(u.run, 1, 0.8); },
      "\nError: soluble nutrient runoff of cell 1 (cell number 1) cannot be computed: nitrogen in "
      "runoff (lb/acre) is -nan\n");
}

}  // namespace
}  // namespace stormcalc

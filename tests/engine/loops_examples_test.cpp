// Loops 1a and 1b and the source lists on the example watersheds: what
// routing will move, checked cell by cell against values worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "input/input_reader.h"
#include "model/loops.h"
#include "routing/source_cells.h"
#include "run/run.h"

namespace stormcalc {
namespace {

using testing::Console;

std::string example(const char* name) {
  return std::string(RILL_SOURCE_DIR) + "/examples/watersheds/" + name;
}

// Read, loop 1a, loop 1b and the source lists, with the console captured.
void run_loops(stormcalc::Run& run, const std::string& path) {
  Console console(run);
  std::FILE* data = std::fopen(path.c_str(), "r");
  ASSERT_NE(data, nullptr) << path;
  run.names.data = path;
  read_watershed(run, data);
  std::fclose(data);
  loop_1a(run);
  loop_1b(run);
  run.outlet_cell = SRC_CELLS(run, run.num_cells);
}

std::vector<int> positions(const std::vector<SOURCE_CELL>& list) {
  std::vector<int> out;
  for (const SOURCE_CELL& s : list) out.push_back(s.position);
  return out;
}

// Curve-number runoff, inches.
double cn_runoff(double cn, double p) {
  if (cn == 100) return p;
  const double s = 1000 / cn - 10;
  const double top = p - 0.2 * s;
  return top <= 0 ? 0 : top * top / (p + 0.8 * s);
}

// USLE unit-plot erosion, tons/acre.
double unit_erosion(double ei, double k, double slope, double c, double p, double shape) {
  const double s = slope / 100;
  return ei * k * (430 * s * s + 30 * s + 0.43) / 6.574 * c * p * shape;
}

// Sediment-attached nutrient of a cell's own sediment, pounds.
double attached(double eroded_lb, double area, double content, double texture) {
  const double s = eroded_lb / area * 1.1206;
  return area * content * s * (7.4 * std::pow(s, -0.2) * texture) / 1.1206;
}

TEST(LoopsOnSmallExample, HeadwaterAndOverlandReceivingCells) {
  stormcalc::Run run;
  run_loops(run, example("small/small.dat"));
  ASSERT_EQ(run.num_cells, 6);

  // Both cells: CN 78 and bare-soil CN 85 under 2.5 inches.
  const double p = 2.5;
  const double q = cn_runoff(78, p);   // 0.78793 in
  const double qb = cn_runoff(85, p);  // 1.17846 in
  const double area = 10;
  const double side = std::sqrt(area) * 208.8061;    // 660.3 ft
  const double l_unit = std::pow(side / 72.6, 0.4);  // slope 3.5 and 4 %: m = 0.4

  // Cell 1, headwater, flows overland to cell 2 (shape 2: x 1.3).
  const COLLUMN_INFO& c1 = run.cell(1);
  EXPECT_NEAR(c1.runoff.runoff, q, 1e-5);
  const double e1 = unit_erosion(35, 0.32, 3.5, 0.20, 0.60, 1.3) * l_unit * (qb / p);
  EXPECT_NEAR(c1.runoff.eroded_sediment, e1 * area * 2000, 1e-3 * e1 * area * 2000);

  // Cell 2 receives cell 1's overland area and runoff: runoff ratios 1 in
  // and out, so L = (D / 72.6)^m (2^(m+1) - 1); the bare-soil ratio is Qb/P.
  const COLLUMN_INFO& c2 = run.cell(2);
  const double e2 =
      unit_erosion(35, 0.32, 4.0, 0.20, 0.60, 1.0) * l_unit * (std::pow(2.0, 1.4) - 1) * (qb / p);
  EXPECT_NEAR(c2.runoff.eroded_sediment, e2 * area * 2000, 1e-3 * e2 * area * 2000);
  // The overland accumulators are cleared for routing.
  EXPECT_EQ(c2.routing.drainage_area, 0.0f);
  EXPECT_EQ(c2.routing.volume_in, 0.0);

  // TR-55 overland duration of cell 1 (n 0.15, L 300 ft, no inflow).
  const double s1 = 0.035;
  const double sheet = 0.007 * std::pow(0.15 * 300, 0.8) / (std::sqrt(p) * std::pow(s1, 0.4));
  const double shallow = (0.884 * 660 - 300) / (2.0 * 3600);  // velocity capped at 2 ft/s
  EXPECT_NEAR(c1.runoff.overland_duration, (sheet + shallow) * 3600, 0.01);

  // COD in runoff: 40 ppm x Q x 226512 / 10^6 lb per acre.
  EXPECT_NEAR(c1.runoff.COD_runoff, 40 * q * 0.226512, 1e-5);
  EXPECT_NEAR(c1.runoff.soluble_cod, 40 * q * 0.226512 * area, 1e-4);
  EXPECT_GT(c1.runoff.N_runoff, 0.0f);
  EXPECT_NEAR(c1.runoff.soluble_n, c1.runoff.N_runoff * area, 1e-5);
  EXPECT_NEAR(c1.runoff.soluble_p, c1.runoff.P_runoff * area, 1e-5);

  // Attached nitrogen and phosphorus of cell 1 (silt, texture factor 1.0).
  EXPECT_NEAR(c1.runoff.tot_N_within_cell, attached(c1.runoff.eroded_sediment, area, 0.0012, 1.0),
              1e-3);
  EXPECT_NEAR(c1.runoff.tot_P_within_cell, attached(c1.runoff.eroded_sediment, area, 0.0004, 1.0),
              1e-3);

  // Receiving cells, inflow counts, source lists and the outlet.
  const int rec[] = {0, 2, 5, 6, 5, 6, 7};
  const int inflow[] = {0, 0, 1, 0, 0, 2, 2, 1};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(run.cell(i).rec_cell_position, rec[i]) << i;
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(run.cell(i).cells_flowing_in, inflow[i]) << i;
  EXPECT_EQ(positions(run.cell(2).source_cells), (std::vector<int>{1}));
  EXPECT_EQ(positions(run.cell(5).source_cells), (std::vector<int>{2, 4}));
  EXPECT_EQ(positions(run.cell(6).source_cells), (std::vector<int>{3, 5}));
  EXPECT_TRUE(run.sinkholes.empty());
  EXPECT_EQ(run.outlet_cell, 6);

  // Loop 1b leaves the plain slope in the field.
  EXPECT_FLOAT_EQ(c1.slope.ave_land_slope, 3.5f);
  for (int i = 1; i <= 6; ++i) {
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(run.cell(i).runoff.sediment_in[k], 0.0f);
  }
}

std::string format(const char* pattern, double value) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

TEST(LoopsOnSmallExample, LoopOneBTracesGulliesAndNutrientsInOrder) {
  // Two gullies in cell 1: 3 tons of silt, then 1 ton of sand.
  stormcalc::Run run;
  Console console(run);
  const std::string path = example("small/small.dat");
  std::FILE* data = std::fopen(path.c_str(), "r");
  ASSERT_NE(data, nullptr) << path;
  run.names.data = path;
  read_watershed(run, data);
  std::fclose(data);
  run.cell(1).gullies = {{3, 2, 0, 0}, {1, 1, 0, 0}};
  loop_1a(run);
  run.trace.set_b(6, 1);
  run.trace.set_b(8, 1);
  run.trace.set_c(32, 1);
  console.take();
  loop_1b(run);
  const std::string text = console.take();

  // 3 t x (0.05, 0.08, 0.50, 0.31, 0.06) then 1 t x (0.02, 0.02, 0.16, 0.20, 0.60),
  // x 2000 into the cell's channel; the watershed totals in tons.
  const RUNOFF_INFO& ro = run.cell(1).runoff;
  const std::string expected =
      "  1  ... Executing Loop#1b            \r1 1 ****\n"
      "1.10 CALCULATE SEDIMENT INFORMATION...Col 1:\n" +
      format("INPUTS: Total Eroded Sediment from Cell %f\n", ro.eroded_sediment) +
      "INTER: <FOUND A GULLY IN THIS CELL>\n"
      " Gully Soil Type... 2\n\n"
      " Part Size  Fraction   Avail Sediment   Gully Erosion\n"
      "1    0.050000      300.000000               0.150000\n"
      "2    0.080000      480.000000               0.240000\n"
      "3    0.500000      3000.000000               1.500000\n"
      "4    0.310000      1860.000000               0.930000\n"
      "5    0.060000      360.000000               0.180000\n"
      "OUTPUT: Total Gully Erosion= 3.000000\n"
      "INTER: <FOUND A GULLY IN THIS CELL>\n"
      " Gully Soil Type... 1\n\n"
      " Part Size  Fraction   Avail Sediment   Gully Erosion\n"
      "1    0.020000      340.000000               0.170000\n"
      "2    0.020000      520.000000               0.260000\n"
      "3    0.160000      3320.000000               1.660000\n"
      "4    0.200000      2260.000000               1.130000\n"
      "5    0.600000      1560.000000               0.780000\n"
      "OUTPUT: Total Gully Erosion= 4.000000\n"
      "****\n"
      "1.11 CALCULATE NUTRIENT RUNOFF VALUES\n";
  EXPECT_EQ(text.substr(0, expected.size()), expected);

  // After the soil nutrient trace: loads per acre, then the soluble yield heading.
  const std::string nutrients =
      "Nitrogen RO= " + format("%f", ro.N_runoff) +
      " lbs/acre Phosphorus RO= " + format("%f", ro.P_runoff) + " lbs/acre\n" +
      "OUTPUT:nitrogen runoff " + format("%f", ro.N_runoff) + "(kg/ha)  phos. runoff " +
      format("%f", ro.P_runoff) + "(kg/ha) cod runoff " + format("%f", ro.COD_runoff) +
      "(kg/ha)\n\n"
      "****\n"
      "1.12 SOLUBLE NUTRIENT YIELD...Col 1:\n"
      "  2  ... Executing Loop#1b            \r";
  const std::size_t at = text.find("Nitrogen RO= ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.substr(at, nutrients.size()), nutrients);
  EXPECT_LT(at, text.find("  2  ... Executing Loop#1b"));
  EXPECT_FLOAT_EQ(run.watershed_gully_erosion[6], 4.0f);
}

TEST(LoopsOnFarmExample, GulliesWaterCellsSinkholeAndOutlet) {
  stormcalc::Run run;
  run_loops(run, example("farm/farm.dat"));
  ASSERT_EQ(run.num_cells, 33);  // 30 cells, cell 8 in four quarters
  for (int i = 1; i <= run.num_cells; ++i) {
    EXPECT_EQ(testing::first_non_finite_field(run.cell(i)), "") << "position " << i;
  }

  // Cell 8's quarters are a quarter of the 40-acre base cell.
  for (int i = 8; i <= 11; ++i) EXPECT_FLOAT_EQ(run.cell(i).cell_area, 10.0f);

  // Cell 20 (position 23): one gully of 12 tons of silt feeds the channel by
  // class, 12 x fraction x 2000 pounds; the watershed total holds 12 tons.
  const float gully[] = {0, 1200, 1920, 12000, 7440, 1440};
  for (int k = 1; k <= 5; ++k) EXPECT_NEAR(run.cell(23).runoff.sediment_in[k], gully[k], 1e-2);
  EXPECT_FLOAT_EQ(run.watershed_gully_erosion[6], 12.0f);
  EXPECT_NEAR(run.watershed_gully_erosion[3], 6.0, 1e-5);

  // Cell 13 (position 16) is open water under a curve number of 100: all
  // 3 inches run off and only the rain's nitrogen leaves it,
  // 0.8 ppm x 76.2 mm x 0.01 = 0.6096 kg/ha = 0.54399 lb/acre.
  const COLLUMN_INFO& water = run.cell(16);
  EXPECT_FLOAT_EQ(water.runoff.runoff, 3.0f);
  EXPECT_NEAR(water.runoff.N_runoff, 0.6096 / 1.1206, 1e-5);
  EXPECT_EQ(water.runoff.P_runoff, 0.0f);
  EXPECT_NEAR(water.runoff.soluble_n, 40 * 0.6096 / 1.1206, 1e-3);

  // Cells 4 and 10 carry the run's pesticide: the cell routine ran for them.
  EXPECT_GT(run.cell(4).pesticide.soluble_pesticide, 0.0f);
  EXPECT_GT(run.cell(13).pesticide.soluble_pesticide, 0.0f);
  EXPECT_EQ(run.cell(1).pesticide.soluble_pesticide, 0.0f);

  // Cell 30 (position 33) drains into itself; cell 27 (position 30) drains out.
  EXPECT_EQ(run.cell(33).rec_cell_position, 0);
  EXPECT_EQ(positions(run.sinkholes), (std::vector<int>{33}));
  EXPECT_EQ(run.outlet_cell, 30);
  EXPECT_EQ(run.cell(30).rec_cell_position, 34);
  EXPECT_EQ(run.cell(34).cells_flowing_in, 1);

  // Every inflow count matches the source list built from the same map.
  for (int i = 1; i <= run.num_cells; ++i) {
    EXPECT_EQ(run.cell(i).cells_flowing_in, static_cast<int>(run.cell(i).source_cells.size())) << i;
  }
}

// Loop 1b works a cell's channel again only when it writes the channel's
// record or trace; without them it keeps what loop 1a made. Both must leave
// the same channel, for every way of sizing channels.
TEST(LoopsOnExamples, ChannelIsTheSameWhetherLoopOneBWorksItAgain) {
  struct Case {
    const char* name;
    const char* watershed;
    int32_t hydrology_method;
    int32_t geomorphic_channels;
  };
  const Case cases[] = {
      {"small, TR-55 sizes as given", "small/small.dat", 0, 0},
      {"small, TR-55 geomorphic sizes", "small/small.dat", 0, 1},
      {"small, overland method", "small/small.dat", 1, 0},
      {"farm, TR-55 sizes as given", "farm/farm.dat", 0, 0},
      {"farm, TR-55 geomorphic sizes", "farm/farm.dat", 0, 1},
      {"farm, overland method, geomorphic", "farm/farm.dat", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto looped = [&](bool channel_trace) {
      auto run = std::make_unique<stormcalc::Run>();
      Console console(*run);
      const std::string path = example(c.watershed);
      std::FILE* data = std::fopen(path.c_str(), "r");
      EXPECT_NE(data, nullptr) << path;
      if (data == nullptr) return run;
      run->names.data = path;
      read_watershed(*run, data);
      std::fclose(data);
      run->watershed.hydrology_method = c.hydrology_method;
      run->watershed.geomorphic_channels = c.geomorphic_channels;
      loop_1a(*run);
      run->trace.set_c(14, channel_trace ? 1 : 0);
      loop_1b(*run);
      return run;
    };
    const auto kept = looped(false);
    const auto worked = looped(true);
    ASSERT_EQ(kept->num_cells, worked->num_cells);
    ASSERT_GT(kept->num_cells, 0);
    for (int i = 1; i <= kept->num_cells; ++i) {
      SCOPED_TRACE("cell " + std::to_string(i));
      EXPECT_EQ(std::memcmp(&kept->cell(i).channel, &worked->cell(i).channel, sizeof(CHANNEL_INFO)),
                0);
      EXPECT_EQ(kept->cell(i).overland_mannings, worked->cell(i).overland_mannings);
      EXPECT_EQ(kept->cell(i).runoff.overland_duration, worked->cell(i).runoff.overland_duration);
    }
  }
}

}  // namespace
}  // namespace stormcalc

// The pieces of the per-cell routing step on worked values: the triangular
// increments, pond release, point-source entry, the channel and pond
// nutrient percentages, attached nutrients, transport capacity, and the
// order and gathering of the route.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "chemicals/channel_chemicals.h"
#include "chemicals/pesticid.h"
#include "engine_test_support.h"
#include "erosion/initial_sediment.h"
#include "erosion/transport.h"
#include "hydrology/increments.h"
#include "hydrology/peak_flow.h"
#include "model/cellcalc.h"
#include "model/route_walk.h"
#include "routing/routing.h"
#include "routing/source_cells.h"
#include "run/particle_classes.h"

namespace stormcalc {
namespace {

using testing::Console;
using testing::make_run;

TEST(CellHydrograph, TriangleIncrements) {
  struct Row {
    const char* name;
    double rising_fraction;
    int n;
    std::vector<double> bottom;  // cfs, increments 1..n, for a peak of 80 cfs
  };
  // The expected flows are those at the middle of each increment. With a fraction of 0.375 the
  // peak comes at 3600 s and the end at 9600 s, so increment 1 has 80 x 600 / 3600 = 13.333 and
  // increment 4 has 80 x (9600 - 4200) / 6000 = 72. With 0.36 the end is at 10000 s, and the
  // middle of increment 9, at 10200 s, lies past it: the straight line would give -2.5.
  const Row rows[] = {
      {"rf 0.375", 0.375, 8, {13.333, 40, 66.667, 72, 56, 40, 24, 8}},
      {"rf 0.36 last negative becomes 0",
       0.36,
       9,
       {13.333, 40, 66.667, 72.5, 57.5, 42.5, 27.5, 12.5, 0}},
      {"rf 0.4 last exactly 0", 0.4, 8, {13.333, 40, 66.667, 71.111, 53.333, 35.556, 17.778, 0}},
  };
  for (const Row& row : rows) {
    // The rise takes three increments, so the whole triangle takes 3 / fraction of them, rounded
    // up: 3 / 0.36 = 8.33 becomes 9.
    const int n = static_cast<int>(std::ceil(3.0 / row.rising_fraction));
    EXPECT_EQ(n, row.n) << row.name;
    const double dt = 1200, tp = 3 * dt, d = tp / row.rising_fraction;
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(triangle_increment_flow(i, n, 80, tp, d, dt), row.bottom[i - 1], 1e-3)
          << row.name << " increment " << i;
    }
  }
  EXPECT_EQ(triangle_increment_flow(1, 8, 80, 0, 0, 0), 0.0) << "no time to peak";
}

TEST(CellHydrograph, PondReleaseEndsWithWhatItHoldsAsAFlow) {
  IMPOUNDMENT_INFO pond;
  pond.pond_volume = 36000;
  pond.pond_peak_flow = 10;
  // Increments count from 1, so slot 0 is unused. Starting from 1 cfs shows whether the pond's
  // flow is added to what is there or replaces it.
  std::vector<float> bottom(9, 1.0f);
  add_pond_outflow(bottom, pond, 3, 1200, true);
  // 36000 - 2 x 10 x 1200 = 12000 cubic feet leave over the last 1200 s.
  EXPECT_FLOAT_EQ(bottom[1], 11);
  EXPECT_FLOAT_EQ(bottom[2], 11);
  EXPECT_FLOAT_EQ(bottom[3], 11);
  // Increment 4 comes after the release of three increments and keeps its flow.
  EXPECT_FLOAT_EQ(bottom[4], 1);
  std::vector<float> sinkhole(9, 1.0f);
  add_pond_outflow(sinkhole, pond, 3, 1200, false);
  // The result is 0 and not 1: the flow already in that increment goes as well.
  EXPECT_FLOAT_EQ(sinkhole[3], 0) << "a sinkhole releases nothing in the last increment";
}

// One headwater TR-55 cell with runoff, draining outside the watershed; or
// a chain of `cells` such cells, each draining into the next.
void make_runoff_cell(Run& run, int cells = 1) {
  make_run(run, cells);
  for (int i = 1; i <= cells; ++i) {
    COLLUMN_INFO& c = run.cell(i);
    c.rec_cell_position = i + 1;
    c.runoff.runoff = 1.0f;
    c.management.curve_number = 80;
    c.channel.chan_width = 4;
    c.channel.chan_depth = 1;
    c.channel.chan_slope = 1;
    c.channel.chan_side_slope = 50;
    c.channel.chan_mannings = 0.04f;
    c.channel.chan_length = 300;
    c.soil.soil_id = 2;
  }
  std::strcpy(run.watershed.storm_type, "II");
  run.watershed.rising_fraction = 0.375f;
  // Derived from the rising fraction set just above; a test that changes the fraction has to
  // change this with it, as IncrementsAreBoundedAndSaidSo does.
  run.watershed.k_triangle = static_cast<float>(0.375 * 1290.6);
}

TEST(CellHydrograph, PointSourceEntersTopOnlyWithItsFlag) {
  struct Row {
    const char* name;
    int top_entry;
    float top_added, bottom_added;
  } rows[] = {{"top entry", 1, 2, 2}, {"bottom entry", 0, 0, 2}};
  stormcalc::Run plain;
  make_runoff_cell(plain);
  {
    Console quiet(plain);
    SRC_CELLS(plain, 1);
    PREP_ROUTE(plain, 1);
  }
  const CellHydrograph base = build_hydrograph(plain, 1);
  // 3 / 0.375 gives 8 increments, the number the loop below runs over.
  ASSERT_EQ(base.own_increments, 8);
  // Without runoff in the plain cell, the differences below would not show that point water is
  // added on top of a hydrograph.
  ASSERT_GT(base.bottom[4], 0);
  for (const Row& row : rows) {
    stormcalc::Run run;
    make_runoff_cell(run);
    // The first field is the flow, 2 cfs, and the last one says whether it enters at the top of
    // the cell.
    run.cell(1).point_sources.push_back({2.0f, 10, 1, 5, row.top_entry});
    Console quiet(run);
    SRC_CELLS(run, 1);
    PREP_ROUTE(run, 1);
    const CellHydrograph h = build_hydrograph(run, 1);
    for (int i = 1; i <= 8; ++i) {
      // Comparing with the plain cell leaves just the part the point source adds. It reaches the
      // bottom in both rows, but the top only when it enters there.
      EXPECT_NEAR(h.top[i] - base.top[i], row.top_added, 1e-4) << row.name << " " << i;
      EXPECT_NEAR(h.bottom[i] - base.bottom[i], row.bottom_added, 1e-4) << row.name << " " << i;
    }
    EXPECT_FLOAT_EQ(run.cell(1).routing.point_flow, 2) << row.name;
  }
}

// Cell 1 (a runoff cell with a 2 cfs bottom-entry point source) drains into
// cell 2, which drains outside. Cell 1's volume already carries the point
// water, and cell 2 gets the point flow separately: the depth at the bottom
// of cell 2, its time to peak and a water cell's flow below must each count
// that water once.
TEST(CellHydrograph, UpstreamPointWaterCountsOnceBelow) {
  const struct Row {
    const char* name;
    int channel_indicator;  // 0: cell 2 is a water cell
  } rows[] = {{"channel cell", 2}, {"water cell", 0}};
  for (const Row& row : rows) {
    stormcalc::Run run;
    make_runoff_cell(run, 2);
    run.cell(1).point_sources.push_back({2.0f, 10, 1, 5, 0});
    run.cell(2).channel.channel_indicator = row.channel_indicator;
    Console quiet(run);
    SRC_CELLS(run, 2);
    PREP_ROUTE(run, 1);
    // Cell 1 must be finished before PREP_ROUTE gathers for cell 2, since its volume, flow and
    // duration are what cell 2 receives.
    cellcalc(run, 1, true);
    const double d1 = run.cell(1).channel.duration;
    ASSERT_GT(d1, 0) << row.name;
    PREP_ROUTE(run, 2);
    CellHydrograph h;
    cellcalc(run, 2, true, h);

    // Cell 1's runoff, its point water and cell 2's runoff (ft3).
    const double volume = 2 * 10 * 1.0 * 3630 + 2.0 * d1;
    // Two cells of 10 acres with 1 inch of runoff give 72600 cubic feet, at 3630 to the acre-inch,
    // and the point source adds 2 cfs over the duration of cell 1. Counting that water twice would
    // add another 2 x d1.
    EXPECT_NEAR(run.cell(2).routing.volume_out, volume, 1e-4 * volume) << row.name;
    // The time to peak takes the peak plus point flow, before a water cell's
    // flow below replaces it.
    const double peak = h.peak_flow_below;
    // A peak no larger than the 2 cfs of point flow would mean that the runoff of the two cells is
    // missing from it.
    ASSERT_GT(peak, 2) << row.name;
    const double k = run.watershed.k_triangle;
    EXPECT_NEAR(h.tp_bottom, k * 3600 * (volume / 3630) / (peak * 640), 1e-4 * h.tp_bottom)
        << row.name;
    if (row.channel_indicator == 0) {
      // A water cell keeps the upstream duration; its flow below is the
      // volume over it plus the point flow.
      ASSERT_FLOAT_EQ(h.duration, d1) << row.name;
      EXPECT_NEAR(h.flow_below, volume / d1 + 2, 1e-4 * h.flow_below) << row.name;
      EXPECT_FLOAT_EQ(run.cell(2).routing.peak_out, h.flow_below) << row.name;
    }
  }
}

TEST(CellHydrograph, OutletPassesItsPeakAndANoRunoffCellHasNoIncrements) {
  stormcalc::Run run;
  make_runoff_cell(run);
  Console quiet(run);
  SRC_CELLS(run, 1);
  PREP_ROUTE(run, 1);
  const CellHydrograph h = build_hydrograph(run, 1);
  EXPECT_GT(run.cell(1).routing.peak_out, 0) << "the outlet passes its flow to the outside";
  // The outlet's receiving cell is the outside cell, and the flow is still handed on, unlike in a
  // sinkhole.
  EXPECT_FLOAT_EQ(run.cell(1).routing.peak_out, h.flow_below);

  stormcalc::Run dry;
  make_runoff_cell(dry);
  dry.cell(1).runoff.runoff = 0;
  // The pond is there to show that it still gets its entry in pond_increments, with the value 0,
  // although the cell has no runoff.
  dry.cell(1).impoundments.push_back({});
  Console quiet_dry(dry);
  SRC_CELLS(dry, 1);
  PREP_ROUTE(dry, 1);
  const CellHydrograph none = build_hydrograph(dry, 1);
  EXPECT_EQ(none.max_inc, 0);
  EXPECT_EQ(none.pond_increments, std::vector<int>{0});
  EXPECT_EQ(none.duration, 0);
}

TEST(CellHydrograph, PondsCoveringTheWholeHeadwaterCellGiveNoRunoffOut) {
  stormcalc::Run run;
  make_runoff_cell(run);
  // With this share at 0, no part of the cell drains past its ponds, and as a headwater cell it
  // receives nothing from above. Area, runoff and peak must then be 0 rather than the result of a
  // division by the empty area.
  run.cell(1).area_not_terraced = 0;
  Console quiet(run);
  SRC_CELLS(run, 1);
  PREP_ROUTE(run, 1);
  const CellHydrograph h = build_hydrograph(run, 1);
  EXPECT_EQ(h.area_below, 0);
  EXPECT_EQ(h.runoff_out, 0);
  EXPECT_EQ(h.peak_flow, 0);
}

TEST(CellHydrograph, WaterCellWithoutFlowLengthTakesTheSideOfTheCell) {
  // Method 1, geomorphic, no length relation: a headwater water cell's path
  // has no length, which would make the peak's length factor unbounded.
  stormcalc::Run run;
  make_runoff_cell(run);
  run.watershed.hydrology_method = 1;
  run.watershed.geomorphic_channels = 1;
  COLLUMN_INFO& c = run.cell(1);
  c.channel.channel_indicator = 0;
  c.channel.chan_slope = 0.001f;
  Console quiet(run);
  SRC_CELLS(run, 1);
  PREP_ROUTE(run, 1);
  // Makes sure the case is the intended one: if PREP_ROUTE gave the cell a length, the replacement
  // by the cell's side would not be reached.
  ASSERT_EQ(c.routing.flow_length, 0);
  const CellHydrograph h = build_hydrograph(run, 1);
  // For 10 acres the side is the square root of 435600 square feet, 660 feet.
  const float side = static_cast<float>(std::sqrt(10 * 43560.0));
  // Calls the peak flow routine directly with the values the cell should lead to: 10 acres, a
  // slope of 0.001, 1 inch of runoff and the 660 foot side.
  const HydroPeakFlow expected = HYDRO_PEAK_FLOW(run, 1, 10, 0.001f, 1.0f, side);
  EXPECT_GT(h.peak_flow, 0);
  EXPECT_FLOAT_EQ(h.peak_flow, expected.peak_flow);
}

TEST(CellHydrograph, IncrementsAreBoundedAndSaidSo) {
  struct Row {
    const char* name;
    float rising_fraction;
    float pond_volume;  // ft3, released at 0.001 cfs
    int own, pond;
    const char* warning;
  } rows[] = {
      {"tiny rising fraction", 1e-5f, 0, kMaxIncrements, 0,
       "\nCell 1: its hydrograph needs more than 10000 increments of 0.007657 seconds; it is "
       "worked with 10000\n"},
      {"pond far longer than the hydrograph", 0.375f, 1e9f, 8, kMaxIncrements,
       "\nCell 1: the release of its impoundments needs more than 10000 increments of 287.131989 "
       "seconds; it is worked with 10000\n"},
  };
  for (const Row& row : rows) {
    stormcalc::Run run;
    make_runoff_cell(run);
    run.watershed.rising_fraction = row.rising_fraction;
    run.watershed.k_triangle = row.rising_fraction * 1290.6f;
    // A volume of 0 in the table means the cell has no pond at all, not an empty one.
    if (row.pond_volume > 0) {
      IMPOUNDMENT_INFO pond;
      pond.pond_volume = row.pond_volume;
      pond.pond_peak_flow = 0.001f;
      run.cell(1).impoundments.push_back(pond);
    }
    Console console(run);
    SRC_CELLS(run, 1);
    PREP_ROUTE(run, 1);
    const CellHydrograph h = build_hydrograph(run, 1);
    EXPECT_EQ(h.own_increments, row.own) << row.name;
    if (row.pond > 0) {
      EXPECT_EQ(h.pond_increments.at(0), row.pond) << row.name;
    }
    // max_inc covers the longer of the cell's own hydrograph and the pond release, so the bound
    // shows here in both rows, also where the cell itself needs just 8.
    EXPECT_EQ(h.max_inc, kMaxIncrements) << row.name;
    // Compares the entire console text, so the warning must appear once and with nothing else
    // around it.
    EXPECT_EQ(console.text(), row.warning) << row.name;
  }
}

TEST(InitialSediment, PondSedimentEntersOnlyThroughItsRelease) {
  struct Row {
    const char* name;
    float pond_duration;
    double clay_rate;  // lb/s over D = 1000 s
  } rows[] = {
      {"released over 1500 s", 1500, 20.0 / 1000},
      {"a pond without release duration", 0, 1020.0 / 1000},
  };
  for (const Row& row : rows) {
    stormcalc::Run run;
    make_run(run, 1);
    COLLUMN_INFO& c = run.cell(1);
    c.soil.soil_id = 1;
    c.runoff.eroded_sediment = 1000;
    c.runoff.sediment_yield[kClay] = 0.5f;  // tons leaving the pond, as loop 1b leaves it
    IMPOUNDMENT_INFO pond;
    pond.pond_duration = row.pond_duration;
    pond.sediment_out[kClay] = 0.5f;
    c.impoundments.push_back(pond);
    initial_sediment(run, 1, 100, 1000, true);
    // The pounds available include the pond's sediment in both rows; only the rate depends on how
    // it is released.
    EXPECT_DOUBLE_EQ(run.sediment.available[kClay], 1020) << row.name;
    EXPECT_NEAR(run.sediment.inflow_rate[kClay], row.clay_rate, 1e-12) << row.name;
  }
}

TEST(CellHydrograph, TracesInTheOrderOfTheSteps) {
  stormcalc::Run run;
  make_runoff_cell(run);
  // These switches turn on the traces searched for below; without them the step headings are not
  // printed.
  for (int b : {1, 3, 4}) run.trace.set_b(b, 1);
  run.trace.set_c(20, 1);
  Console console(run);
  SRC_CELLS(run, 1);
  PREP_ROUTE(run, 1);
  cellcalc(run, 1, true);
  const std::string text = console.text();
  // Other text may stand between these pieces. The 300 feet is the channel length from
  // make_runoff_cell, and increment 8 is the last of the 3 / 0.375.
  const char* const in_order[] = {
      "PREP_ROUTE routine:                \n   Input:  1...col_number\n",
      "1.0 CALCULATE TOP OF CELL VALUES...Col 1:\n",
      "2.0 CALCUATE TIME TO PEAK AT TOP OF CELL...Col 1:\n",
      "OUTPUTS: Time to Peak Top=0.000000 (sec) Error Code=0 \n\n",
      "3.0 CALCULATE DRAINAGE AREA\nOUTPUTS: Drainage Area Below 10.000000(acres)\n\n",
      "LENGTH CALCULATION FOR FLOW PATH\nFlow Length= 300.000000\n",
      "runoff Below 1.000000\n",
      "7. flow rate below = ",
      "8. time to peak out ",
      "9. Duration = ",
      "10. Increment Duration = ",
      "BEFORE ADDING IN IMPOUNDMENTS\n Increment      Top Flow     Bottom Flow \n",
      "\n***********  Column #1  Increment #1 ************\nWidth: In=4.000000  Out=4.000000 \n",
      "\n***********  Column #1  Increment #8 ************\n",
  };
  std::size_t at = 0;
  for (const char* line : in_order) {
    // The search starts at the previous match, so a heading printed too early is not found and the
    // assertion fails.
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\nin:\n" << text.substr(at, 600);
    at = found;
  }
}

TEST(ChannelNutrients, ReductionPercentages) {
  struct Row {
    const char* name;
    int indicator;
    int code;
    double duration;
    double n, p, cod;
  } rows[] = {
      {"channel, long", 2, 1, 3600, 75, 75, 75},
      {"channel, short", 2, 1, 100, 19.49, 15.86, 12.23},
      {"no channel, 4 s", 1, 1, 4, -3.2682, -24.2736, -41.8651},
      {"water", 0, 1, 3000, 10, 35, 9},
      {"type 4", 4, 1, 100, 30.23, 24.8, 19.25},
      {"from the input", 2, 0, 100, 5, 6, 7},
  };
  for (const Row& row : rows) {
    stormcalc::Run run;
    make_run(run, 1);
    CHANNEL_INFO& ch = run.cell(1).channel;
    ch.channel_indicator = row.indicator;
    ch.decay_input_flag = row.code;
    // Set in every row, with three different values, so that a case which wrongly reads the input,
    // or mixes up the nutrients, shows it.
    ch.n_decay = 5;
    ch.p_decay = 6;
    ch.cod_decay = 7;
    const NutrientTriple pct = channel_reduction_percent(run, 1, row.duration);
    EXPECT_NEAR(pct.n, row.n, 1e-3) << row.name;
    EXPECT_NEAR(pct.p, row.p, 1e-3) << row.name;
    EXPECT_NEAR(pct.cod, row.cod, 1e-3) << row.name;
  }
}

TEST(ChannelNutrients, BottomEntryPointSourceIsExemptAndSinkholesKeepTheirs) {
  stormcalc::Run run;
  make_run(run, 2);
  COLLUMN_INFO& c = run.cell(1);
  c.rec_cell_position = 3;
  c.channel.decay_input_flag = 1;
  // A flow of 1 cfs carrying nitrogen at 10 parts per million, entering at the bottom of the cell.
  c.point_sources.push_back({1.0f, 10, 0, 0, 0});
  const NutrientTriple loads = point_source_load(run, 1, 1000);
  // Over 1000 s the source brings 1000 cubic feet, or 62400 pounds of water, and 10 millionths of
  // that is 0.624 pounds.
  EXPECT_NEAR(loads.n, 0.624, 1e-6);
  // Added after point_source_load, which has already put its 0.624 pounds into the cell's soluble
  // nitrogen. The reduction has to take its percentage from these 10 pounds alone, leaving 5.531 +
  // 0.624 = 6.155.
  c.runoff.soluble_n += 10;                  // own soluble nitrogen besides the point source
  channel_nutrient_reduction(run, 1, 1000);  // 44.69 percent over 1000 s
  EXPECT_NEAR(c.runoff.soluble_n, (1 - 0.4469) * 10 + 0.624, 1e-4);

  COLLUMN_INFO& sink = run.cell(2);
  sink.rec_cell_position = 0;
  sink.runoff.soluble_n = 10;
  channel_nutrient_reduction(run, 2, 3600);
  // Nothing soluble leaves a cell that drains nowhere, whatever percentage its duration would
  // give.
  EXPECT_EQ(sink.runoff.soluble_n, 0);
}

TEST(Ponds, RemovalPercentages) {
  // At the same 3000 s the water cell of the channel test gives the same three percentages.
  const PondRemoval pct = pond_removal_percent(3000);
  EXPECT_DOUBLE_EQ(pct.n, 10);  // 15 uncapped
  EXPECT_DOUBLE_EQ(pct.p, 35);  // 36 uncapped
  EXPECT_DOUBLE_EQ(pct.cod, 9);
}

TEST(AttachedNutrients, LeaveInProportionToTheSedimentSurfaceThatLeaves) {
  struct Row {
    const char* name;
    bool deposit_sand;
    double kept_share;  // of the attached nutrients
  };
  // Each class counts by its pounds times a surface factor. Sand is 600 of the 1000 pounds but has
  // 9.42 of the 324.58 units of surface, so when it settles just 2.9 percent of the attached
  // nutrients stay behind.
  const double sand_surface = 600 * 0.0157;
  const double all_surface = 20 * 1.5708 + 20 * 0.3142 + 160 * 0.9429 + 200 * 0.633 + sand_surface;
  const Row rows[] = {{"everything passes", false, 0},
                      {"all sand settles", true, sand_surface / all_surface}};
  for (const Row& row : rows) {
    stormcalc::Run run;
    make_run(run, 1);
    COLLUMN_INFO& c = run.cell(1);
    c.rec_cell_position = 2;
    c.runoff.attached_n = 3;
    // The cell's own nitrogen joins the 3 that arrive, which is why the expected values start from
    // 4.
    c.runoff.tot_N_within_cell = 1;
    c.runoff.attached_p = 2;
    const double sand_class[] = {0, 20, 20, 160, 200, 600};  // pounds supplied
    for (int k = 1; k <= kParticleClasses; ++k) {
      run.sediment.available[k] = sand_class[k];
      const bool settles = row.deposit_sand && k == kSand;
      // Supplies are in pounds and yields in tons; dividing by 2000 lets exactly what was supplied
      // leave.
      c.runoff.sediment_yield[k] = settles ? 0.0f : static_cast<float>(sand_class[k] / 2000);
    }
    attached_nutrient_routing(run, 1);
    EXPECT_NEAR(c.runoff.attached_n, 4 * (1 - row.kept_share), 1e-5) << row.name;
    EXPECT_NEAR(c.runoff.attached_p, 2 * (1 - row.kept_share), 1e-5) << row.name;
  }
}

// A cell with all its sediment passing (ratio 1), pesticide arriving
// attached and dissolved, and a pesticide of Koc 100.
void pesticide_cell(stormcalc::Run& run, int rec_cell_position) {
  make_run(run, 1);
  // The cell has to be given a pesticide before its fields can be set through the arrow below.
  run.pesticide = PESTICIDE_DATA{};
  run.pesticide->organic_carbon_sorption = 100;
  run.pesticide->water_solubility = 1000;
  COLLUMN_INFO& c = run.cell(1);
  c.rec_cell_position = rec_cell_position;
  for (int k = 1; k <= kParticleClasses; ++k) {
    run.sediment.available[k] = 200;
    run.sediment.class_weight[k] = 0.2;
    // 0.1 tons is the 200 pounds available, so no class leaves anything behind.
    c.runoff.sediment_yield[k] = 0.1f;
  }
}

TEST(PesticideRouting, TheOutletPassesItsPesticideASinkholeKeepsIt) {
  struct Row {
    const char* name;
    int rec_cell_position;
    bool passes;
  } rows[] = {{"outlet", 2, true}, {"sinkhole", 0, false}};
  for (const Row& row : rows) {
    stormcalc::Run run;
    pesticide_cell(run, row.rec_cell_position);
    // Passed by reference: the call reads what arrives here and overwrites it with what leaves.
    double attached = 1.0, soluble = 2.0;
    const PesticideRouting r = PESTICIDE_ROUTING(run, 1000, 36300, 100, 2.0, 2, 1,
                                                 run.sediment.class_weight, attached, soluble);
    EXPECT_EQ(r.error_code, 0) << row.name;
    // The total counts what arrived, 1 + 2, even in the sinkhole, where nothing goes on.
    EXPECT_DOUBLE_EQ(r.total, 3.0) << row.name;
    if (row.passes) {
      // K = Kd x ER, ER = 7.4 (100 x 1.1206)^-0.2 for silt.
      const double k = 2.0 * 7.4 * std::pow(112.06, -0.2);
      // The 3 units are divided afresh between sediment and water, and the 1 to 2 split on arrival
      // is not kept. With k about 5.76, roughly 0.0076 leaves attached and the rest dissolved.
      EXPECT_NEAR(attached, k * 1000 * 3 / (k * 1000 + 36300 * 62.4), 1e-9) << row.name;
      EXPECT_NEAR(attached + soluble, 3.0, 1e-9) << row.name;
    } else {
      EXPECT_EQ(attached, 0) << row.name;
      EXPECT_EQ(soluble, 0) << row.name;
    }
  }
}

TEST(PesticideRouting, NoWaterLeavingStopsWithTheRoutingReport) {
  testing::ScratchDir scratch;
  stormcalc::Run run;
  pesticide_cell(run, 2);
  double attached = 1.0, soluble = 2.0;
  testing::expect_stop(
      run,
      [&] {
        // The same call as in the test above but with 0 cubic feet of water, which leaves the
        // pesticide nothing to dissolve in.
        PESTICIDE_ROUTING(run, 1000, 0, 100, 2.0, 2, 1, run.sediment.class_weight, attached,
                          soluble);
      },
      testing::kCheckErrorLog);
  // The report goes to a file, so it is read back after the stop. The adjusted Kd of 5 is 2.0 x
  // 7.4 x 112.06^-0.2, about 5.76, printed without its fraction.
  EXPECT_EQ(testing::read_file("error.log"),
            "Error Occured in the Pesticide Routing routine!!\n"
            "Error occured while processing cell..1 \n"
            "Routine is located in routing loop  (pesticid) \n"
            "========================================================= \n\n"
            "ERROR #2    water_lbs/1000000 <= 0.0  \n"
            "Check that there actually is some runoff. \n\n"
            "========================================================= \n"
            "Data Dump........\n"
            "INPUT:  Water (lbs)             :     0 \n"
            "        Adjusted Kd value       :     5 \n"
            "        Sediment amount         :     1000 \n");
}

TEST(Transport, CapacityOfSandAndBoundedEfficiency) {
  stormcalc::Run run;
  EXPECT_NEAR(transport_capacity(run, kSand, 0.5, 2.0), 0.0019855, 1e-6);
  EXPECT_NEAR(run.sediment.shear_ratio[kSand], 7.3916, 1e-3);
  EXPECT_NEAR(run.sediment.efficiency[kSand], 0.012448, 1e-6);
  // The result is not used here; the call is made for the efficiency it leaves in run.sediment,
  // which is bounded at 1.
  transport_capacity(run, kSand, 0.001, 2.0);
  EXPECT_EQ(run.sediment.efficiency[kSand], 1.0) << "a small shear would give eta above 1";
}

TEST(Transport, AfterTheOwnIncrementsOnlyPondsFeedTheChannel) {
  stormcalc::Run run;
  make_run(run, 1);
  COLLUMN_INFO& c = run.cell(1);
  c.rec_cell_position = 2;
  IMPOUNDMENT_INFO pond;
  pond.pond_duration = 1500;
  pond.sediment_out[kClay] = 0.5f;  // tons
  c.impoundments.push_back(pond);
  run.sediment.inflow_rate[kClay] = 1.0;
  TransportIncrement inc;
  inc.width = 2;
  inc.dt = 1000;
  inc.own_increments = 1;
  // The second increment lies after the cell's single own one, so the steady inflow of 1 lb/s must
  // stop counting although inflow_rate still holds it.
  for (int i : {1, 2}) {
    inc.increment = i;
    transport_step(run, 1, inc);
    // 1000 pounds over 1500 s; the second increment holds the last 500 s.
    const double pond_rate = 1000.0 / 1500 / 2 * (i == 1 ? 1.0 : 0.5);
    const double own = i == 1 ? 0.5 : 0.0;
    // Rates are per foot of the 2 foot width: 0.5 from the cell and 0.3333 from the pond in the
    // first increment, then 0.1667 from the pond alone.
    EXPECT_NEAR(run.sediment.inflow_per_width[kClay], own + pond_rate, 1e-9) << "increment " << i;
  }
}

// The steps of one cell worked by one ChannelTransport leave what separate
// transport steps leave, bit for bit, increment after increment: through a
// change of width, an increment without flow, deposition and the increments
// after the cell's own hydrograph.
TEST(Transport, StepsOfOneCellMatchSeparateSteps) {
  // Both runs must start from identical state, because the fields are compared for exact equality
  // after each step.
  auto prepare = [](stormcalc::Run& run) {
    make_run(run, 1);
    COLLUMN_INFO& c = run.cell(1);
    c.rec_cell_position = 2;
    c.channel.channel_indicator = 2;
    c.channel.chan_slope = 1.5f;
    c.soil.soil_id = 2;
    IMPOUNDMENT_INFO pond;
    // With increments of 900 s the pond releases through the third one, 900 + 900 + 700 s, which
    // is the row without flow.
    pond.pond_duration = 2500;
    pond.sediment_out[kSilt] = 0.2f;
    c.impoundments.push_back(pond);
    const double rates[kClassSlots] = {0, 40, 0.002, 6, 25, 0.4};  // lb/s
    for (int k = 1; k <= kParticleClasses; ++k) run.sediment.inflow_rate[k] = rates[k];
  };
  struct Row {
    const char* name;
    double width, shear, velocity, flow, depth;
  };
  // The width goes from 4 to 0, to 3 and back to 4, so a value kept from an earlier width would
  // show. The sixth row comes after the five own increments set below.
  const Row rows[] = {
      {"first", 4, 0.5, 2, 10, 0.8},
      {"same width", 4, 0.3, 1.5, 6, 0.5},
      {"no flow", 0, 0, 0, 0, 0},
      {"narrower", 3, 0.2, 1.1, 3, 0.4},
      {"back to the first width", 4, 0.05, 0.6, 1, 0.2},
      {"after the own increments", 3, 0.1, 0.9, 2, 0.3},
  };
  stormcalc::Run together, apart;
  prepare(together);
  prepare(apart);
  // One object lives through all the rows and may carry values from step to step, while
  // transport_step on the other run is called afresh for each.
  ChannelTransport transport(together, 1);
  TransportIncrement inc;
  inc.segment_length = 350;
  inc.dt = 900;
  inc.own_increments = 5;
  int i = 0;
  bool settled = false;
  for (const Row& row : rows) {
    inc.increment = ++i;
    inc.width = row.width;
    inc.shear = row.shear;
    inc.velocity = row.velocity;
    inc.flow = row.flow;
    inc.depth = row.depth;
    transport.step(inc);
    transport_step(apart, 1, inc);
    const SedimentState& a = together.sediment;
    const SedimentState& b = apart.sediment;
    for (int k = 1; k <= kParticleClasses; ++k) {
      for (auto field : {&SedimentState::shear_ratio, &SedimentState::efficiency,
                         &SedimentState::capacity, &SedimentState::inflow_per_width,
                         &SedimentState::outflow_per_width, &SedimentState::proportionality,
                         &SedimentState::shear_velocity, &SedimentState::deposition_number,
                         &SedimentState::increment_yield, &SedimentState::yield}) {
        EXPECT_EQ((a.*field)[k], (b.*field)[k]) << row.name << " class " << k;
      }
      settled = settled || b.deposition_number[k] > 0;
    }
  }
  // Guards the test itself: without a settling class the two ways would agree without the
  // deposition part having been compared.
  EXPECT_TRUE(settled) << "some class settles";
}

// Cells 1..10 with cells 3, 5 and 9 draining into cell 10 and cell 2 into
// cell 3; the others are sinkholes. No runoff: only the order is at stake.
TEST(Route, PostOrderFromTheOutlet) {
  stormcalc::Run run;
  make_run(run, 10);
  for (int i = 1; i <= 10; ++i) run.cell(i).rec_cell_position = 0;
  run.cell(2).rec_cell_position = 3;
  for (int i : {3, 5, 9}) run.cell(i).rec_cell_position = 10;
  run.cell(10).rec_cell_position = 11;
  run.trace.set_c(20, 1);
  run.watershed.rising_fraction = 0.375f;
  Console console(run);
  // SRC_CELLS finds the sources of each cell and returns the outlet from which the walk starts.
  const int outlet = SRC_CELLS(run, 10);
  // Empties the console, so the text searched below comes from the walk alone.
  console.take();
  // One flag per cell number from 0 to 11, the outside cell included.
  std::vector<char> routed(12, 0);
  route_tree(run, outlet, true, routed);
  const std::string text = console.take();
  std::string order;
  // The trace of PREP_ROUTE names each cell as it is reached. Adding 8 steps over "Input:  " to
  // the next match, and atoi stops at the dots after the number.
  for (std::size_t at = 0; (at = text.find("Input:  ", at)) != std::string::npos; at += 8) {
    order += std::to_string(std::atoi(text.c_str() + at + 8)) + " ";
  }
  // Cell 2 comes before cell 3, which it feeds, and the sources of cell 10 go in rising order. The
  // sinkholes 1, 4, 6, 7 and 8 do not lead to the outlet and are not visited.
  EXPECT_EQ(order, "2 3 5 9 10 ");
  // Five routed cells of 10 acres each; the sinkholes add nothing.
  EXPECT_FLOAT_EQ(run.cell(10).routing.drainage_area, 50);
}

TEST(Route, OneDotPerRoutedCell) {
  stormcalc::Run run;
  make_run(run, 3);
  run.cell(1).rec_cell_position = 2;
  run.cell(2).rec_cell_position = 4;
  run.cell(3).rec_cell_position = 2;
  run.watershed.rising_fraction = 0.375f;
  Console console(run);
  ROUTING(run, SRC_CELLS(run, 3));
  // One dot plus the three of "..." make four for each of the 3 cells, so a cell routed twice or
  // left out changes the count.
  const std::string text = console.take();
  // Each cell prints "." and its progress line "  <c>  ... Executing Routing Loop".
  EXPECT_EQ(std::count(text.begin(), text.end(), '.'), 3 * 4);
  EXPECT_EQ(text.substr(0, 1), ".");
}

TEST(Route, ARisingFractionOfZeroIsRefused) {
  stormcalc::Run run;
  make_run(run, 1);
  run.cell(1).rec_cell_position = 2;
  // The number of increments is 3 divided by this fraction, so a zero has to be refused before a
  // cell is worked.
  run.watershed.rising_fraction = 0;
  testing::expect_stop(
      run, [&] { ROUTING(run, 1); },
      "\nError: the peak rate factor of the triangular hydrograph gives a rising fraction "
      "of 0; it must be above 0\n");
}

TEST(Route, LongestSourceAndExtraLength) {
  stormcalc::Run run;
  make_run(run, 3);
  run.cell(1).rec_cell_position = 3;
  run.cell(2).rec_cell_position = 3;
  run.cell(3).rec_cell_position = 4;
  for (int i = 1; i <= 3; ++i) run.cell(i).flow_direction = 3;
  // Both sources have a length of 500, and only their sheet flow times differ, which tells which
  // one was taken.
  run.cell(1).routing.flow_length = 500;
  run.cell(1).runoff.time_sheet = 0.1f;
  run.cell(2).routing.flow_length = 500;
  run.cell(2).runoff.time_sheet = 0.2f;
  run.cell(3).channel.chan_length = 100;
  Console quiet(run);
  SRC_CELLS(run, 3);
  PREP_ROUTE(run, 3);
  EXPECT_FLOAT_EQ(run.cell(3).runoff.time_sheet, 0.1f) << "a tie keeps the first source";
  // The 500 feet of the chosen source plus the cell's own channel of 100.
  EXPECT_FLOAT_EQ(run.cell(3).routing.flow_length, 600);

  // Without a channel the extra length depends on the direction: a source
  // flowing the opposite way (d = 4) gets none, so the other one is longest.
  stormcalc::Run turn;
  make_run(turn, 3);
  turn.cell(1).rec_cell_position = 3;
  turn.cell(2).rec_cell_position = 3;
  turn.cell(3).rec_cell_position = 4;
  // Direction 7 is four steps from the receiving cell's 3, which is straight against it.
  turn.cell(1).flow_direction = 7;
  turn.cell(2).flow_direction = 3;
  turn.cell(3).flow_direction = 3;
  turn.cell(2).runoff.time_sheet = 0.2f;
  EXPECT_EQ(direction_factor(turn, 1, 3), 0.0);
  EXPECT_NEAR(direction_factor(turn, 2, 3), 1.0, 1e-12);
  Console quiet_turn(turn);
  SRC_CELLS(turn, 3);
  PREP_ROUTE(turn, 3);
  EXPECT_FLOAT_EQ(turn.cell(3).runoff.time_sheet, 0.2f);
  // The side of a 10 acre cell is 660 feet, and with the factor of 1 for source 2 the length
  // becomes 1.25 x 660 = 825 feet.
  EXPECT_NEAR(turn.cell(3).channel.chan_length, std::sqrt(10 * 43560.0) * 1.25, 1e-2);

  stormcalc::Run head;
  make_run(head, 1);
  SRC_CELLS(head, 1);
  PREP_ROUTE(head, 1);
  // A cell with no source gets 0.625 of its 660 foot side, half the factor of the case above.
  EXPECT_NEAR(head.cell(1).channel.chan_length, 412.5, 0.1) << "headwater without a channel length";
}

}  // namespace
}  // namespace stormcalc

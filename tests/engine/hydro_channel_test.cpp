// LENGTH: channel sizes, limits and the water and no-channel adjustments.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_test_support.h"
#include "hydrology/channel_geometry.h"

namespace stormcalc {
namespace {

namespace hyd = layout::cell_hydrology;
using testing::Console;
using testing::expect_stop;
using testing::make_run;

struct ChannelIn {
  int method = 0, geomorphic = 0, indicator = 2, soil = 2;
  float width = 0, depth = 0, side_slope = 0, chan_slope = 1.0f, chan_length = 500.0f;
  float mannings = 0.04f, land_slope = 4.0f, area = 10.0f;
  float depth_coeff = 0, depth_exp = 0, width_coeff = 0, width_exp = 0;
};

struct ChannelOut {
  float width, depth, side_slope, chan_slope, chan_length, mannings, overland_mannings, flag;
};

struct ChannelCase {
  const char* name;
  ChannelIn in;
  ChannelOut out;
  const char* message;  // expected among the section-trace messages, or ""
};

ChannelIn with(ChannelIn in, void (*edit)(ChannelIn&)) {
  edit(in);
  return in;
}

// Expected values worked by hand; the cell is 10 acres (side 660 ft) with
// overland n 0.15.
const ChannelCase kCases[] = {
    // 2 x 2 / 20 x 100 = 20 percent
    {"tr55_side_slope_from_size",
     with({}, [](ChannelIn& c) { c.width = 20, c.depth = 2; }),
     {20, 2, 20, 1.0f, 500, 0.04f, 0.15f, 0},
     ""},
    // 2 x 0.05 / 200 x 100 = 0.05, raised to 0.1
    {"tr55_minimum_side_slope",
     with({}, [](ChannelIn& c) { c.width = 200, c.depth = 0.05f; }),
     {200, 0.05f, 0.1f, 1.0f, 500, 0.04f, 0.15f, 0},
     "Minimum channel side slope has been set to 0.1\n"},
    // no channel slope: half the land slope of 3
    {"channel_slope_from_land_slope",
     with({}, [](ChannelIn& c) { c.width = 20, c.depth = 2, c.chan_slope = 0, c.land_slope = 3; }),
     {20, 2, 20, 1.5f, 500, 0.04f, 0.15f, 0},
     "User has not input channel slope, calculate\n"},
    {"minimum_channel_slope",
     with({}, [](ChannelIn& c) { c.width = 20, c.depth = 2, c.chan_slope = -3; }),
     {20, 2, 20, 0.1f, 500, 0.04f, 0.15f, 0},
     "Minimum Channel Slope has been set to 0.1\n"},
    // 2 x 30 / 20 x 100 = 300, held at 100
    {"maximum_side_slope",
     with({}, [](ChannelIn& c) { c.width = 20, c.depth = 30; }),
     {20, 30, 100, 1.0f, 500, 0.04f, 0.15f, 0},
     "Maximum channel side slope has been set to 100\n"},
    // engine method, channel cell: the side slope is the input's; negative passes
    {"negative_side_slope_passes",
     with({}, [](ChannelIn& c) { c.method = 1, c.side_slope = -5; }),
     {0, 0, -5, 1.0f, 500, 0.04f, 0.15f, 0},
     ""},
    {"unset_side_slope",
     with({}, [](ChannelIn& c) { c.method = 1; }),
     {0, 0, 10, 1.0f, 500, 0.04f, 0.15f, 0},
     "User has not input side slope, set to 10 percent\n"},
    // water, engine method, headwater: size dropped and given 0.5 ft and 330 ft
    {"water_engine_method",
     with({}, [](ChannelIn& c) { c.method = 1, c.indicator = 0, c.width = 50, c.depth = 3; }),
     {330, 0.5f, 0.1f, 0.001f, 0, 0.09f, 0.09f, 1.0f},
     "WATER CELL, VALUES ADJUSTED\n"},
    // ... whose channel length stays with geomorphic channels
    {"water_engine_method_geomorphic",
     with({}, [](ChannelIn& c) { c.method = 1, c.geomorphic = 1, c.indicator = 0; }),
     {330, 0.5f, 0.1f, 0.001f, 500, 0.09f, 0.09f, 1.0f},
     "WATER CELL, VALUES ADJUSTED\n"},
    // water soil on a channel cell: Manning 0.09 but no water-cell adjustment
    {"water_soil_keeps_channel",
     with({}, [](ChannelIn& c) { c.soil = 5, c.width = 20, c.depth = 2, c.side_slope = 7; }),
     {20, 2, 7, 1.0f, 500, 0.09f, 0.09f, 0},
     ""},
    // TR-55 geomorphic: depth 0.5 x 10^0.5 = 1.581139, width 4 x 10^0.5 = 12.649111;
    // the input side slope of a channel cell is kept
    {"geomorphic_channel",
     with({},
          [](ChannelIn& c) {
            c.geomorphic = 1, c.depth_coeff = 0.5f, c.depth_exp = 0.5f, c.width_coeff = 4,
            c.width_exp = 0.5f, c.side_slope = 20;
          }),
     {12.649111f, 1.581139f, 20, 1.0f, 500, 0.04f, 0.15f, 0},
     "    TR55   GEOMORPHIC CALCULATION\n"},
    // TR-55 geomorphic water without relations: width 330, depth 0.5,
    // side slope 2 x 0.5 / 330 x 100 = 0.30303
    {"geomorphic_water_defaults",
     with({}, [](ChannelIn& c) { c.geomorphic = 1, c.indicator = 0; }),
     {330, 0.5f, 0.1f, 0.001f, 500, 0.09f, 0.09f, 1.0f},
     "WATER CELL, VALUES ADJUSTED\n"},
    // no discernible channel, engine method: slope always half the land slope,
    // Manning from the overland value, side slope 10, size dropped
    {"no_channel_engine_method",
     with({},
          [](ChannelIn& c) {
            c.method = 1, c.indicator = 1, c.width = 5, c.depth = 1, c.chan_slope = 8;
          }),
     {0, 0, 10, 2.0f, 500, 0.15f, 0.15f, 0},
     "NO DISCERNABLE CHANNEL, VALUES ADJUSTED\n"},
    // TR-55, no channel of any size (0 / 0): no NaN, side slope 10, slope kept
    {"no_channel_without_size",
     with({}, [](ChannelIn& c) { c.indicator = 1, c.chan_slope = 0.05f; }),
     {0, 0, 10, 0.1f, 500, 0.15f, 0.15f, 0},
     "NO DISCERNABLE CHANNEL, VALUES ADJUSTED\n"},
    // engine method with geomorphic channels: a no-channel cell loses its length
    {"no_channel_geomorphic_engine",
     with({}, [](ChannelIn& c) { c.method = 1, c.geomorphic = 1, c.indicator = 1; }),
     {0, 0, 10, 2.0f, 0, 0.15f, 0.15f, 0},
     "NO DISCERNABLE CHANNEL, VALUES ADJUSTED\n"},
};

void set_up(Run& run, const ChannelIn& in) {
  make_run(run, 1);
  run.watershed.hydrology_method = in.method;
  run.watershed.geomorphic_channels = in.geomorphic;
  COLLUMN_INFO& c = run.cell(1);
  c.soil.soil_id = in.soil;
  c.slope.ave_land_slope = in.land_slope;
  c.cell_area = in.area;
  CHANNEL_INFO& ch = c.channel;
  ch.channel_indicator = in.indicator;
  ch.chan_width = in.width;
  ch.chan_depth = in.depth;
  ch.chan_side_slope = in.side_slope;
  ch.chan_slope = in.chan_slope;
  ch.chan_length = in.chan_length;
  ch.chan_mannings = in.mannings;
  ch.depth_coeff = in.depth_coeff;
  ch.depth_exp = in.depth_exp;
  ch.width_coeff = in.width_coeff;
  ch.width_exp = in.width_exp;
}

TEST(ChannelLength, AdjustsAndBoundsTheChannelAndIsStableWhenRunTwice) {
  for (const ChannelCase& k : kCases) {
    SCOPED_TRACE(k.name);
    stormcalc::Run run;
    set_up(run, k.in);
    run.trace.set_b(3, 1);
    Console console(run);
    LENGTH(run, 1);
    const CHANNEL_INFO ch = run.cell(1).channel;
    EXPECT_NEAR(ch.chan_width, k.out.width, 1e-4);
    EXPECT_NEAR(ch.chan_depth, k.out.depth, 1e-5);
    EXPECT_NEAR(ch.chan_side_slope, k.out.side_slope, 1e-5);
    EXPECT_NEAR(ch.chan_slope, k.out.chan_slope, 1e-6);
    EXPECT_FLOAT_EQ(ch.chan_length, k.out.chan_length);
    EXPECT_FLOAT_EQ(ch.chan_mannings, k.out.mannings);
    EXPECT_FLOAT_EQ(run.cell(1).overland_mannings, k.out.overland_mannings);
    EXPECT_FLOAT_EQ(ch.default_depth_flag, k.out.flag);
    EXPECT_NE(console.text().find(k.message), std::string::npos) << console.text();

    // Both loops run LENGTH on the same cell.
    LENGTH(run, 1);
    const CHANNEL_INFO again = run.cell(1).channel;
    EXPECT_EQ(again.chan_width, ch.chan_width);
    EXPECT_EQ(again.chan_depth, ch.chan_depth);
    EXPECT_EQ(again.chan_side_slope, ch.chan_side_slope);
    EXPECT_EQ(again.chan_slope, ch.chan_slope);
    EXPECT_EQ(again.chan_length, ch.chan_length);
    EXPECT_EQ(again.chan_mannings, ch.chan_mannings);
  }
}

TEST(ChannelLength, GeomorphicWaterSideSlopeBeforeTheWaterAdjustment) {
  // The side slope 2 x 0.5 / 330 x 100 = 0.30303 goes to the record after the
  // limits; the water adjustment then sets 0.1.
  stormcalc::Run run;
  set_up(run, with({}, [](ChannelIn& c) { c.geomorphic = 1, c.indicator = 0, c.chan_slope = 0; }));
  run.switches.binary_files = 1;
  LENGTH(run, 1);
  const auto& rec = run.binary.cell_hydrology;
  EXPECT_NEAR(rec.get_real(hyd::kSideSlope), 0.303030, 1e-6);
  EXPECT_FLOAT_EQ(rec.get_real(hyd::kChannelSlope),
                  2.0f);  // channel slope 0 -> half of 4 before water
  EXPECT_FLOAT_EQ(rec.get_real(hyd::kFinalSlope), 0.001f);
  EXPECT_FLOAT_EQ(rec.get_real(hyd::kFinalWidth), 330.0f);
  EXPECT_EQ(rec.get_int(hyd::kChannelIndicator), 0);
}

TEST(ChannelLength, SecondRunOnWaterRaisesThenResetsTheSlopeAndTraces) {
  stormcalc::Run run;
  set_up(run, with({}, [](ChannelIn& c) { c.method = 1, c.indicator = 0; }));
  LENGTH(run, 1);
  run.trace.set_b(3, 1);
  run.trace.set_c(14, 1);
  Console console(run);
  LENGTH(run, 1);
  EXPECT_EQ(console.text(),
            "****\n"
            "1.6 CALCULATE CHANNEL INFORMATION\n"
            "Minimum Channel Slope has been set to 0.1\n"
            "WATER CELL, VALUES ADJUSTED\n"
            "OUTPUTS: slope= 0.001000  side slope= 0.100000 \n"
            "         width= 330.000000  length= 0.000000 depth= 0.500000 \n\n"
            "LENGTH routine: \n"
            "   Input:  1...column_number\n"
            "   Output: 0.000000...chan_length    330.000000...chan_width \n"
            "           0.500000...chan_depth     0.001000...chan_slope \n"
            "           0.100000...chan_side_slope \n");
}

TEST(ChannelLength, UnboundedGeomorphicSizeStopsNamingTheCell) {
  stormcalc::Run run;
  set_up(run, with({}, [](ChannelIn& c) {
           c.geomorphic = 1, c.area = 0, c.depth_coeff = 1, c.depth_exp = -0.5f, c.width_coeff = 1,
           c.width_exp = 0.5f;
         }));
  expect_stop(
      run, [&] { LENGTH(run, 1); },
      "ERROR: Channel description in column 1 is not a finite number (width 0.000000, depth inf, "
      "side slope 10.000000, channel slope 1.000000, length 500.000000, mannings 0.040000, depth "
      "relation 1.000000 x A^-0.500000, width relation 1.000000 x A^0.500000, cell area "
      "0.000000(acres), land slope 4.000000, overland mannings 0.150000)\n");
}

}  // namespace
}  // namespace stormcalc

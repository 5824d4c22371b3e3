// Concentration time: the headwater path split, channel flow below it, and
// the channel length check.
#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "hydrology/concentration_time.h"

namespace stormcalc {
namespace {

using testing::Console;
using testing::expect_stop;
using testing::make_run;

// A channel cell: n 0.1, slope 2 %, P 3 in; channel 10 ft wide, 2 ft deep,
// slope 1 %, Manning 0.04. By hand:
//   V_shallow = 16.1345 x 0.02^0.5 = 2.28176, capped at 2.0
//   R = 10 x 2 / 14 = 1.428571; V_channel = 1.49 x R^0.66666666666 x 0.1 / 0.04 = 4.724918
void channel_cell(Run& run, int cell) {
  COLLUMN_INFO& c = run.cell(cell);
  c.overland_mannings = 0.1f;
  c.slope.ave_land_slope = 2.0f;
  c.channel.chan_width = 10;
  c.channel.chan_depth = 2;
  c.channel.chan_slope = 1;
  c.channel.chan_mannings = 0.04f;
}

TEST(ConcentrationTime, HeadwaterPathSplitsIntoSheetShallowAndChannel) {
  struct Case {
    float length;
    double sheet, shallow, channel;
    double time_sheet, time_shallow, time_channel;
  };
  // T_sheet = 0.007 (0.1 x sheet)^0.8 / (3^0.5 x 0.02^0.4); T_shallow = shallow / 7200;
  // T_channel = channel / (4.724918 x 3600)
  const Case cases[] = {
      {420, 150, 150, 120, 0.1686547, 0.0208333, 0.0070548},
      {90, 90, 0, 0, 0.1120778, 0, 0},
      {240, 150, 90, 0, 0.1686547, 0.0125, 0},
      {300, 150, 150, 0, 0.1686547, 0.0208333, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.length);
    stormcalc::Run run;
    make_run(run, 1);
    channel_cell(run, 1);
    const ConcentrationTime t = wsdtr55_concentration_time(run, 1, k.length);
    EXPECT_TRUE(t.headwater);
    EXPECT_FLOAT_EQ(t.sheet_length, k.sheet);
    EXPECT_FLOAT_EQ(t.shallow_length, k.shallow);
    EXPECT_FLOAT_EQ(t.channel_segment, k.channel);
    EXPECT_NEAR(t.velocity_shallow_uncapped, 2.281763, 1e-5);
    EXPECT_FLOAT_EQ(t.velocity_shallow, 2.0f);
    EXPECT_NEAR(t.hydraulic_radius, 1.428571, 1e-6);
    EXPECT_NEAR(t.velocity_channel, 4.724918, 1e-5);
    const RUNOFF_INFO& ro = run.cell(1).runoff;
    EXPECT_NEAR(ro.time_sheet, k.time_sheet, 1e-6);
    EXPECT_NEAR(ro.time_shallow, k.time_shallow, 1e-6);
    EXPECT_NEAR(ro.time_channel, k.time_channel, 1e-6);
    const double tc = k.time_sheet + k.time_shallow + k.time_channel;
    EXPECT_NEAR(ro.time_concentration, tc, 2e-6);
    EXPECT_EQ(ro.upstream_time_concentration, ro.time_concentration);
  }
}

TEST(ConcentrationTime, BelowHeadwaterTheWholePathIsChannel) {
  stormcalc::Run run;
  make_run(run, 2);
  channel_cell(run, 2);
  COLLUMN_INFO& c = run.cell(2);
  c.source_cells.push_back(SOURCE_CELL{1});
  c.runoff.upstream_time_concentration = 1.2f;
  c.runoff.time_sheet = 0.5f;  // left alone below a headwater cell
  c.runoff.time_shallow = 0.25f;
  const ConcentrationTime t = wsdtr55_concentration_time(run, 2, 500);
  // 500 / (4.724918 x 3600) = 0.029395 h
  EXPECT_FALSE(t.headwater);
  EXPECT_NEAR(c.runoff.time_channel, 0.029395, 1e-6);
  EXPECT_NEAR(c.runoff.time_concentration, 1.229395, 1e-6);
  EXPECT_EQ(c.runoff.upstream_time_concentration, c.runoff.time_concentration);
  EXPECT_EQ(c.runoff.time_sheet, 0.5f);
  EXPECT_EQ(c.runoff.time_shallow, 0.25f);
  // the verification values of the overland segments are 0
  EXPECT_EQ(t.sheet_length, 0);
  EXPECT_EQ(t.shallow_length, 0);
  EXPECT_EQ(t.velocity_shallow, 0);
  EXPECT_EQ(t.time_sheet, 0);
  EXPECT_EQ(t.time_shallow, 0);
}

TEST(ConcentrationTime, GeomorphicRunsUseTheSegmentLength) {
  stormcalc::Run run;
  make_run(run, 1);
  run.watershed.geomorphic_channels = 1;
  channel_cell(run, 1);
  run.cell(1).channel.segment_length = 420;
  const ConcentrationTime t = wsdtr55_concentration_time(run, 1, 90);
  EXPECT_FLOAT_EQ(t.channel_length, 420);
  EXPECT_FLOAT_EQ(t.channel_segment, 120);
}

TEST(ConcentrationTime, ChannelLengthCheck) {
  struct Case {
    const char* name;
    int indicator, soil;
    float length;
    bool stops;
  };
  const Case cases[] = {
      {"channel_zero", 2, 2, 0, true},    {"channel_negative", 2, 2, -1, true},
      {"water_zero", 0, 2, 0, false},     {"water_soil_zero", 2, 5, 0, false},
      {"water_negative", 0, 2, -1, true}, {"no_channel_zero", 1, 2, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    stormcalc::Run run;
    make_run(run, 3);
    channel_cell(run, 3);
    run.cell(3).channel.channel_indicator = k.indicator;
    run.cell(3).soil.soil_id = k.soil;
    run.cell(3).channel.flow_depth = 0.5f;
    if (k.stops) {
      expect_stop(
          run, [&] { wsdtr55_concentration_time(run, 3, k.length); },
          "ERROR: Channel segment length in column 3 < 0.0\n");
    } else {
      // Open water with no length: no travel time at all.
      const ConcentrationTime t = wsdtr55_concentration_time(run, 3, k.length);
      EXPECT_EQ(t.time_concentration, 0);
    }
  }
}

TEST(ConcentrationTime, ChannelWithoutCrossSectionStopsInsteadOfNaN) {
  stormcalc::Run run;
  make_run(run, 2);
  channel_cell(run, 2);
  run.cell(2).channel.chan_width = 0;
  run.cell(2).channel.chan_depth = 0;
  // headwater, all sheet flow: no channel segment, so no channel time
  const ConcentrationTime t = wsdtr55_concentration_time(run, 2, 100);
  EXPECT_EQ(t.hydraulic_radius, 0);
  EXPECT_EQ(t.time_channel, 0);
  // below a headwater the whole path would take forever
  run.cell(2).source_cells.push_back(SOURCE_CELL{1});
  expect_stop(
      run, [&] { wsdtr55_concentration_time(run, 2, 100); },
      "ERROR: Channel velocity and travel time in column 2 is not a finite number (width 0.000000, "
      "depth 0.000000, channel slope 1.000000, channel mannings 0.040000, channel length "
      "100.000000)\n");

  // A cell without a discernible channel and without a section: its flow
  // stays overland, so it has no channel time, below a headwater or not.
  run.cell(2).channel.channel_indicator = 1;
  run.cell(2).runoff.upstream_time_concentration = 0.25f;
  const ConcentrationTime overland = wsdtr55_concentration_time(run, 2, 100);
  EXPECT_EQ(overland.time_channel, 0);
  EXPECT_FLOAT_EQ(overland.time_concentration, 0.25f);
}

TEST(ConcentrationTime, Trace) {
  stormcalc::Run run;
  make_run(run, 1);
  channel_cell(run, 1);
  run.trace.set_b(9, 1);
  Console console(run);
  wsdtr55_concentration_time(run, 1, 420);
  EXPECT_EQ(
      console.text(),
      "Function Wsdtr55 , Non-Geomorphic\n"
      "Column 1:\n"
      "INPUT: Width 10.000000  Depth 2.000000  Chan. slope 1.000000 Chan. mannings 0.040000 \n"
      "       Channel Length 420.000000 \n"
      "INTER: hydraulic radius 1.428571 chan velocity 4.724918 \n"
      "overland time 0.168655 hoursShallow time 0.020833 hourstotal time 0.196543 hours\n"
      "conc. time 0.007055 hours\n");
}

}  // namespace
}  // namespace stormcalc

// Bad cell values through the travel-time, channel and peak-flow routines:
// either the run stops with status 1 and a message, or every value the
// routines leave behind is a finite number.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "hydrology/channel_geometry.h"
#include "hydrology/overland_duration.h"
#include "hydrology/peak_flow.h"

namespace stormcalc {
namespace {

using testing::Console;
using testing::make_run;

// One input to spoil: its name for the failure trace and a function that finds it in a given run.
// The location is looked up for each run because every combination builds a new one.
struct Field {
  const char* name;
  // The pointer leads into the run passed in and is valid only as long as that run lives. The
  // lambdas capture nothing, which lets them convert to this plain function pointer.
  float* (*of)(Run&);
};

// Each entry is tried with six bad values in twelve switch settings, so one more field adds 72
// runs. Storm rainfall belongs to the watershed; the others belong to cell 1.
const Field kFields[] = {
    {"cell_area", [](Run& r) { return &r.cell(1).cell_area; }},
    {"overland_mannings", [](Run& r) { return &r.cell(1).overland_mannings; }},
    {"ave_land_slope", [](Run& r) { return &r.cell(1).slope.ave_land_slope; }},
    {"surface_condition", [](Run& r) { return &r.cell(1).management.surface_condition; }},
    {"storm_rainfall", [](Run& r) { return &r.watershed.storm_rainfall; }},
    {"chan_width", [](Run& r) { return &r.cell(1).channel.chan_width; }},
    {"chan_depth", [](Run& r) { return &r.cell(1).channel.chan_depth; }},
    {"chan_slope", [](Run& r) { return &r.cell(1).channel.chan_slope; }},
    {"chan_side_slope", [](Run& r) { return &r.cell(1).channel.chan_side_slope; }},
    {"chan_length", [](Run& r) { return &r.cell(1).channel.chan_length; }},
    {"chan_mannings", [](Run& r) { return &r.cell(1).channel.chan_mannings; }},
    {"depth_coeff", [](Run& r) { return &r.cell(1).channel.depth_coeff; }},
    {"depth_exp", [](Run& r) { return &r.cell(1).channel.depth_exp; }},
    {"width_coeff", [](Run& r) { return &r.cell(1).channel.width_coeff; }},
    {"width_exp", [](Run& r) { return &r.cell(1).channel.width_exp; }},
    {"flow_depth", [](Run& r) { return &r.cell(1).channel.flow_depth; }},
    {"segment_length", [](Run& r) { return &r.cell(1).channel.segment_length; }},
};

// 3e38 is still a finite float, but doubling it passes the float limit of about 3.4e38. NaN fails
// every ordered comparison, so a check such as x <= 0 does not catch it.
const float kBadValues[] = {0.0f,  -1.0f, -1e30f,
                            1e30f, 3e38f, std::numeric_limits<float>::quiet_NaN()};

// Every value of the cell, the results and the binary records written by
// the routines.
std::vector<float> left_behind(const Run& run, const Tr55Overland& tr, const OverlandFlow& ov,
                               const Wsdtr55Flow& pk, const HydroPeakFlow& hp) {
  const COLLUMN_INFO& c = run.cell(1);
  const CHANNEL_INFO& ch = c.channel;
  const RUNOFF_INFO& ro = c.runoff;
  // Braces forbid narrowing, so a double member added here needs a cast. These 24 entries are
  // values 0 to 23 in a failure message.
  std::vector<float> v = {ch.chan_side_slope,
                          ch.chan_slope,
                          ch.chan_length,
                          ch.chan_depth,
                          ch.chan_width,
                          ch.chan_mannings,
                          ch.default_depth_flag,
                          c.overland_mannings,
                          ro.time_sheet,
                          ro.time_shallow,
                          ro.time_channel,
                          ro.time_concentration,
                          ro.upstream_time_concentration,
                          tr.duration,
                          tr.time_sheet,
                          tr.time_shallow,
                          ov.duration,
                          ov.velocity,
                          pk.peak_flow,
                          pk.unit_peak,
                          pk.runoff,
                          pk.tc.velocity_channel,
                          pk.tc.hydraulic_radius,
                          hp.peak_flow};
  // Reals are read four bytes apart. An integer read as a real would be a meaningless bit pattern,
  // so those offsets are skipped. Value 24 is offset 36, and value 30 is offset 64 because 60 is
  // left out.
  for (std::size_t off = 36; off < 184; off += 4) {
    if (off == 84 || off == 104 || off == 108 || off == 112 || off == 60) continue;  // ints
    v.push_back(run.binary.cell_hydrology.get_real(off));
  }
  // After the 32 reals taken from the cell record, this one starts at value 56, which is also its
  // first offset.
  for (std::size_t off = 56; off < 228; off += 4) {
    if (off == 84 || off == 180) continue;  // int and storm type text
    v.push_back(run.binary.routed_hydrology.get_real(off));
  }
  return v;
}

TEST(HydrologyBadValues, StopOrStayFinite) {
  for (int method : {0, 1}) {
    for (int geomorphic : {0, 1}) {
      // The channel indicator: 0 is a water cell, 1 a cell with no discernible channel, 2 a cell
      // with a channel. LENGTH adjusts each kind differently.
      for (int indicator : {0, 1, 2}) {
        for (const Field& field : kFields) {
          for (float bad : kBadValues) {
            // The finite checks print only an index, so this trace is what identifies the failing
            // combination.
            SCOPED_TRACE(std::string(field.name) + " = " + std::to_string(bad) + ", method " +
                         std::to_string(method) + ", geomorphic " + std::to_string(geomorphic) +
                         ", indicator " + std::to_string(indicator));
            // Built anew each time because LENGTH writes its adjustments back into the cell, and
            // they would carry over to the next combination.
            stormcalc::Run run;
            make_run(run, 1);
            // Turns on the binary records, which left_behind reads along with the cell and the
            // results.
            run.switches.binary_files = 1;
            run.watershed.hydrology_method = method;
            run.watershed.geomorphic_channels = geomorphic;
            CHANNEL_INFO& ch = run.cell(1).channel;
            ch.channel_indicator = indicator;
            // Ordinary values first, the bad one last: in the other order these assignments would
            // overwrite it for most channel fields.
            ch.chan_width = 10, ch.chan_depth = 2, ch.chan_slope = 1, ch.chan_length = 400;
            ch.chan_mannings = 0.04f, ch.flow_depth = 1, ch.segment_length = 400;
            ch.depth_coeff = 0.5f, ch.depth_exp = 0.3f, ch.width_coeff = 4, ch.width_exp = 0.4f;
            run.cell(1).management.surface_condition = 0.5f;
            *field.of(run) = bad;
            Console console(run);
            // A stop leaves the lambda at once, so the finite checks run only if all the routines
            // return.
            const int status = testing::exit_status([&] {
              // A reference, so the arguments below carry what LENGTH has written and not the
              // original input.
              const COLLUMN_INFO& c = run.cell(1);
              // Must come first, since it settles the channel sizes and slopes passed on below.
              // With method 0 and a channel cell, a channel slope of -1 is raised to 0.1 before
              // the peak-flow call sees it.
              LENGTH(run, 1);
              const Tr55Overland tr = TR55(run, 1);
              const OverlandFlow ov = OVRLD(run, 1, c.slope.ave_land_slope, c.slope.slope_length,
                                            c.management.surface_condition);
              // A bad area reaches three arguments at once. The product is worked in double, so 75
              // x 3e38 = 2.25e40 does not overflow here.
              const Wsdtr55Flow pk = Wsdtr55(run, 1, c.channel.chan_length, c.cell_area,
                                             75.0 * c.cell_area, c.cell_area);
              // LENGTH can leave a length of 0, as it does for water cells under method 1 without
              // geomorphic channels. Zero, negative and NaN lengths all fail the comparison and
              // become 1, so this call gets a positive length.
              const HydroPeakFlow hp =
                  HYDRO_PEAK_FLOW(run, 1, c.cell_area, c.channel.chan_slope, 1.0f,
                                  c.channel.chan_length > 0 ? c.channel.chan_length : 1.0f);
              const std::vector<float> values = left_behind(run, tr, ov, pk, hp);
              for (std::size_t i = 0; i < values.size(); ++i) {
                EXPECT_TRUE(std::isfinite(values[i])) << "value " << i;
              }
            });
            // Which check refuses the value depends on the combination; each
            // message names the column.
            if (status != 0) {
              EXPECT_EQ(status, 1);
              EXPECT_NE(console.text().find("ERROR: "), std::string::npos) << console.text();
              EXPECT_NE(console.text().find("column 1"), std::string::npos) << console.text();
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace stormcalc

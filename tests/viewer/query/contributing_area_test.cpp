#include "query/contributing_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

#include "../flow_fixture.h"
#include "../raster/scratch_dir.h"
#include "query/click.h"
#include "raster/flow_direction.h"
#include "raster/project_files.h"
#include "raster/readgrid.h"

namespace rillview {
namespace {

using testing::flow_state;
using Trace = testing::ScratchDir;

// Columns 1..4, rows 1..3. (3, 2) is a pit; (1, 3) drains off the bottom; (4, 1) holds no data.
const std::vector<std::string> kFlow = {
    "687.",
    "6654",
    "9321",
};

std::vector<TraceEntry> entries(std::initializer_list<std::pair<int, int>> cells) {
  std::vector<TraceEntry> out;
  for (auto [c, r] : cells)
    out.push_back({static_cast<std::int16_t>(c), static_cast<std::int16_t>(r)});
  return out;
}

// Every raster whose path downstream reaches (col, row), found by walking down from each raster:
// a count independent of the trace's upstream search.
std::set<std::pair<int, int>> draining_through(const RasterState& s, int col, int row) {
  std::set<std::pair<int, int>> out;
  for (int c = 1; c <= s.num_cols; ++c) {
    for (int r = 1; r <= s.num_rows; ++r) {
      RasterCell at{c, r};
      for (int steps = 0; steps <= s.num_cols * s.num_rows; ++steps) {
        if (at == RasterCell{col, row}) {
          out.insert({c, r});
          break;
        }
        const float v = s.flow_grid(at.col, at.row);
        const auto next = drains_to(at.col, at.row, static_cast<int>(v), s.num_cols, s.num_rows);
        if (!next || v != std::floor(v)) break;
        at = *next;
      }
    }
  }
  return out;
}

TEST(ContributingArea, BreadthFirstInScanOrder) {
  const RasterState state = flow_state(kFlow);
  std::vector<std::size_t> generations;
  const TraceResult t =
      trace_contributing_area(state, 3, 2, nullptr, [&](std::span<const TraceEntry> found) {
        generations.push_back(found.size());
        return true;
      });
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(
      t.queue,
      entries({{3, 2}, {4, 3}, {3, 3}, {2, 3}, {4, 2}, {2, 2}, {1, 2}, {3, 1}, {2, 1}, {1, 1}}));
  EXPECT_EQ(t.count(), 10);
  EXPECT_EQ(t.bounds, (ShadeBounds{1, 3, 1, 4}));
  // Start and its neighbours, then one call per generation, the last finding nothing.
  EXPECT_EQ(generations, (std::vector<std::size_t>{6, 3, 1, 0}));
}

TEST(ContributingArea, StopsWhenTheProgressSaysSo) {
  const RasterState state = flow_state(kFlow);
  int calls = 0;
  const TraceResult t =
      trace_contributing_area(state, 3, 2, nullptr, [&](std::span<const TraceEntry>) {
        ++calls;
        return false;  // a Quit click during the first yield
      });
  EXPECT_EQ(t.status, TraceStatus::stopped);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(t.count(), 6);  // the start raster and its neighbours, found before the stop
}

// From every raster of the fixture, on the edges and corners too, the trace finds exactly the
// rasters that drain through it (ASan catches any read beyond the last row or column).
TEST(ContributingArea, EqualsTheDownstreamWalkFromEveryRaster) {
  const RasterState state = flow_state(kFlow);
  for (int c = 1; c <= state.num_cols; ++c) {
    for (int r = 1; r <= state.num_rows; ++r) {
      SCOPED_TRACE("start " + std::to_string(c) + "," + std::to_string(r));
      const TraceResult t = trace_contributing_area(state, c, r);
      std::set<std::pair<int, int>> found;
      for (const TraceEntry& e : t.queue) found.insert({e.col, e.row});
      EXPECT_EQ(found.size(), t.queue.size()) << "a raster was added twice";
      EXPECT_EQ(found, draining_through(state, c, r));
    }
  }
}

TEST(ContributingArea, NeighboursBeyondTheCountsDrainNowhere) {
  // txtCols lowered to 3 after flovec.dat was read: column 4 is still in flow_grid but not in the
  // raster, so (4, 2) and (4, 3) no longer count.
  RasterState state = flow_state(kFlow);
  state.num_cols = 3;
  EXPECT_EQ(trace_contributing_area(state, 3, 2).count(), 8);
  // Raised above flow_grid: the columns it does not hold drain nowhere.
  state.num_cols = 40;
  state.num_rows = 40;
  EXPECT_EQ(trace_contributing_area(state, 3, 2).count(), 10);
}

TEST(ContributingArea, CodesOutsideOneToNineDrainNowhere) {
  // Every neighbour of (2, 2) holds a value that is not a code that would drain into it.
  RasterState state = flow_state({"...", "...", "..."});
  const float bad[] = {0, 5, 10, 2.5f, -1, std::numeric_limits<float>::quiet_NaN(), 1e9f, 9.0001f};
  const int cols[] = {1, 2, 3, 1, 3, 1, 2, 3};
  const int rows[] = {1, 1, 1, 2, 2, 3, 3, 3};
  for (int i = 0; i < 8; ++i) state.flow_grid(cols[i], rows[i]) = bad[i];
  state.flow_grid(2, 2) = 5;  // the cell itself: position 5 is no neighbour
  EXPECT_EQ(trace_contributing_area(state, 2, 2).count(), 1);
}

TEST(ContributingArea, StartOnAFlowLoopEndsAfterOnePass) {
  // (1, 1) and (2, 1) drain into each other; (1, 2) drains up into (1, 1).
  const RasterState state = flow_state({"64", "2."});
  const TraceResult t = trace_contributing_area(state, 1, 1);
  EXPECT_EQ(t.queue, entries({{1, 1}, {1, 2}, {2, 1}}));
}

TEST_F(Trace, UpslopeAreaOnlySizesTheQueue) {
  RasterState state = flow_state(kFlow, dir());
  const auto expected = trace_contributing_area(state, 3, 2).queue;  // no uparea.out at all
  // An upslope area of 0, one that understates, and one far beyond the raster's size.
  for (std::uint32_t upslope : {0u, 1u, 3u, 0xffffffffu}) {
    SCOPED_TRACE(upslope);
    write("uparea.out", binary_raster({{0, 0, 0}, {0, 0, 0}, {0, upslope, 0}, {0, 0, 0}}, 4));
    const TraceResult t = trace_contributing_area(state, 3, 2);
    EXPECT_EQ(t.queue, expected);
  }
  // Never more room than the raster has rasters, and one expansion.
  EXPECT_LE(trace_contributing_area(state, 3, 2).queue.capacity(), 12u + 8u);
}

TEST_F(Trace, SubareaTestAtTheChannelsUpstreamEnd) {
  const RasterState state = flow_state(kFlow, dir());
  // Channel 7's upstream end is (2, 2). Of the rasters draining into it, (1, 2) and (2, 1) lie in
  // subarea 8 and (3, 1) in 7.
  write("subwta.out", binary_raster({{71, 81, 71}, {82, 74, 72}, {71, 74, 72}, {0, 73, 73}}, 4));
  SubareaLimit limit{7, 2, 2, path("subwta.out")};
  const TraceResult t = trace_contributing_area(state, 3, 2, &limit);
  EXPECT_EQ(t.queue, entries({{3, 2}, {4, 3}, {3, 3}, {2, 3}, {4, 2}, {2, 2}, {3, 1}}));
  // The rejected (1, 2) still widens the rectangle to column 1.
  EXPECT_EQ(t.bounds, (ShadeBounds{1, 3, 1, 4}));
  // Elsewhere than at the upstream end the subarea is not consulted.
  limit.chusc = 1;
  EXPECT_EQ(trace_contributing_area(state, 3, 2, &limit).count(), 10);
}

TEST(ContributingArea, StartOutsideTheRasterIsRefused) {
  const RasterState state = flow_state(kFlow);
  for (auto [c, r] : {std::pair{0, 1}, {1, 0}, {5, 1}, {1, 4}, {-3, -3}}) {
    const TraceResult t = trace_contributing_area(state, c, r);
    EXPECT_EQ(t.status, TraceStatus::outside_raster);
    EXPECT_EQ(t.message, "Error --- Raster column " + std::to_string(c) + ", row " +
                             std::to_string(r) +
                             " lies outside the raster of 3 rows and 4 columns!");
    EXPECT_TRUE(t.queue.empty());
  }
  EXPECT_EQ(trace_contributing_area(RasterState{}, 1, 1).status, TraceStatus::outside_raster);
}

// The generator's uparea.out counts, for every raster, the rasters draining through it by its own
// accumulation downstream; the trace must find the same number from each raster upstream. Both
// sample projects share one drainage, so one of them serves; a spread sample of its rasters and
// every raster of the main valley (large areas, long traces) keep the test fast.
TEST(ContributingArea, CountEqualsTheGeneratorsUpslopeArea) {
  {
    const std::string dir = std::string(RILL_BINARY_DIR) + "/examples/terrain/jacksboro-grid/";
    if (!std::filesystem::exists(dir + "karvencnt.inp"))
      GTEST_SKIP() << "sample projects not built";
    const ControlFile control = read_control_file(dir + "karvencnt.inp");
    ASSERT_TRUE(control.usable());
    RasterState state;
    state.work_dir = dir;
    state.num_rows = static_cast<std::int16_t>(control.rows);
    state.num_cols = static_cast<std::int16_t>(control.cols);
    state.padded_cols = padded_columns(state.num_cols);
    ASSERT_TRUE(resize_value_grid(state) && resize_flow_grid(state));
    ASSERT_TRUE(readgrid(state, dir + "flovec.dat").ok());
    ASSERT_TRUE(readgrid(state, dir + "uparea.out").ok());
    long long traced = 0, largest = 0;
    for (int c = 1; c <= state.num_cols; ++c) {
      for (int r = 1; r <= state.num_rows; ++r) {
        const float upslope = state.value_grid(c, r);
        if (upslope == 0) continue;  // no terrain here
        if ((c * 31 + r) % 29 != 0 && upslope < 40000) continue;
        const TraceResult t = trace_contributing_area(state, c, r);
        ASSERT_EQ(t.count(), static_cast<long long>(upslope)) << "raster " << c << "," << r;
        ++traced;
        largest = std::max<long long>(largest, t.count());
      }
    }
    EXPECT_GT(traced, 2000);
    EXPECT_GT(largest, 40000);  // the whole watershed from its outlet
  }
}

TEST(TraceArea, RoundedToThousandthsHalfToEven) {
  struct Case {
    const char* name;
    double resolution;
    std::int64_t count;
    double hectares;
    const char* text;
  };
  const Case cases[] = {
      {"one 5 m raster: 0.0025 to even", 5, 1, 0.002, "0.002"},
      {"fifteen 1 m rasters: 0.0015 to even", 1, 15, 0.002, "0.002"},
      {"one 90 m raster", 90, 1, 0.81, "0.81"},
      {"a half upwards to even", 5, 3, 0.008, "0.008"},  // 0.0075
      {"beyond 16 bits of rasters", 90, 40000000, 32400000, "32400000"},
      {"beyond single precision", 10, 12345679, 123456.79, "123456.79"},
      {"nothing", 30, 0, 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trace_area_hectares(c.resolution, c.count), c.hectares);
    EXPECT_EQ(trace_area_caption(false, c.hectares), std::string("Cont. Area (h) = ") + c.text);
  }
  EXPECT_EQ(trace_area_caption(true, 0.81), "Local Area (h) = 0.81");
  EXPECT_EQ(save_shaded_area_prompt(1),
            "Enter Filename to save shaded area of 1 rasters. Otherwise, press Cancel to continue");
  EXPECT_EQ(save_shaded_area_prompt(40000000),
            "Enter Filename to save shaded area of 40000000 rasters. Otherwise, press Cancel to "
            "continue");
}

TEST(Click, PressAndReadoutRasters) {
  // At magnification 1 a press on pixel X = c names column c + 1, the read-out column c.
  EXPECT_EQ(press_raster(7, 3, 1), (RasterCell{8, 4}));
  EXPECT_EQ(readout_raster(7, 3, 1), (RasterCell{7, 3}));
  // The last pixel of a magnified raster: the press names the next raster.
  EXPECT_EQ(press_raster(3, 2.5f, 3), (RasterCell{2, 1}));
  EXPECT_EQ(readout_raster(3, 2.5f, 3), (RasterCell{1, 1}));
  EXPECT_EQ(readout_raster(0, -5, 2), (RasterCell{0, 0}));  // negative read-out becomes 0
  // Beyond the last column: the trace starts at column num_cols.
  EXPECT_EQ(limit_to_raster(press_raster(400 * 2, 10, 2), 400, 300), (RasterCell{400, 6}));
  EXPECT_EQ(press_raster(std::numeric_limits<float>::quiet_NaN(), 1e30f, 1).col < 0, true);
}

TEST(Click, ModesChooseTheQuery) {
  struct Case {
    const char* name;
    ClickModes modes;
    bool lookup;
    ClickQuery query;
    bool amorphplot;
    bool information;
  };
  using Q = ClickQuery;
  const Case cases[] = {
      {"subarea information only", {true, true, false, false, false}, true, Q::none, false, true},
      {"subarea shaded", {true, true, true, false, false}, true, Q::trace, false, true},
      {"subarea code edit", {true, true, false, true, false}, true, Q::trace, false, true},
      {"subarea drawing", {true, false, false, false, true}, true, Q::trace, true, false},
      {"contributing area", {false, true, false, false, true}, false, Q::trace, false, false},
      {"grid-cell selection",
       {false, false, true, false, true},
       false,
       Q::grid_cell_selection,
       false,
       false},
      {"grid-cell information",
       {false, false, false, false, false},
       false,
       Q::grid_cell_information,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClickPlan plan = plan_click(c.modes);
    EXPECT_EQ(plan.subarea_lookup, c.lookup);
    EXPECT_EQ(plan.query, c.query);
    EXPECT_EQ(plan.amorphplot, c.amorphplot);
    EXPECT_EQ(plan.subarea_information, c.information);
    EXPECT_EQ(plan.write_codes, c.modes.csamscl && c.query == Q::trace);
  }
}

}  // namespace
}  // namespace rillview

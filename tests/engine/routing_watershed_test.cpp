// The whole model on generated watersheds: water and sediment are conserved
// from the cells to the outlet, and bad watersheds end cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "input/input_reader.h"
#include "model/loops.h"
#include "model/route_walk.h"
#include "routing/source_cells.h"
#include "run/particle_classes.h"
#include "run/run.h"

namespace stormcalc {
namespace {

using testing::Console;
using testing::ScratchDir;

// Reads a generated watershed of `cells` cells, lets `change` alter it, and
// runs loops, source lists and routing. Returns false when the run stopped.
bool run_generated(stormcalc::Run& run, int cells,
                   const std::function<void(stormcalc::Run&)>& change,
                   std::string* console_text = nullptr) {
#ifndef RILL_WSGEN
  (void)run, (void)cells, (void)change, (void)console_text;
  return false;
#else
  const std::string file = "ws.dat";
  const std::string command = std::string(RILL_WSGEN) + " " + std::to_string(cells) + " " + file;
  EXPECT_EQ(std::system(command.c_str()), 0);
  Console console(run);
  const int status = testing::exit_status([&] {
    std::FILE* data = std::fopen(file.c_str(), "rb");
    run.names.data = file;
    read_watershed(run, data);
    std::fclose(data);
    change(run);
    loop_1a(run);
    loop_1b(run);
    run.outlet_cell = SRC_CELLS(run, run.num_cells);
    ROUTING(run, run.outlet_cell);
  });
  EXPECT_TRUE(status == 0 || status == 1);
  if (console_text != nullptr) *console_text = console.text();
  return status == 0;
#endif
}

void no_ponds(stormcalc::Run& run) {
  for (int i = 1; i <= run.num_cells; ++i) {
    run.cell(i).impoundments.clear();
    run.cell(i).impoundment_count = 0;
  }
}

bool is_root(const stormcalc::Run& run, int i) {
  return run.cell(i).rec_cell_position == 0 || run.cell(i).rec_cell_position > run.num_cells;
}

#ifdef RILL_WSGEN
#define SKIP_WITHOUT_GENERATOR()
#else
#define SKIP_WITHOUT_GENERATOR() GTEST_SKIP() << "the watershed generator is not built"
#endif

// The cells' runoff and point-source water all reach a root of the drainage
// tree: the outlet, a sinkhole (which keeps it) or another cell draining
// outside. Ponds are taken out: the model gives an impounded area the mean
// runoff depth of the unimpounded drainage area above it (drainage area x
// depth over the area below), which is not the pond's own runoff.
TEST(RoutingBalance, WaterReachesTheRoots) {
  SKIP_WITHOUT_GENERATOR();
  ScratchDir scratch;
  stormcalc::Run run;
  ASSERT_TRUE(run_generated(run, 400, no_ponds));
  double cells = 0, roots = 0, point_water = 0;
  for (int i = 1; i <= run.num_cells; ++i) {
    const COLLUMN_INFO& c = run.cell(i);
    cells += static_cast<double>(c.runoff.runoff) * c.cell_area * 3630.0;
    if (!is_root(run, i)) continue;
    roots += c.routing.volume_out;
    point_water += c.routing.point_volume;
  }
  EXPECT_GT(point_water, 0) << "the fixture has point sources";
  EXPECT_NEAR(roots, cells + point_water, 1e-4 * roots);
  const COLLUMN_INFO& outlet = run.cell(run.outlet_cell);
  EXPECT_GT(outlet.routing.volume_out, 0.5 * roots) << "most water leaves through the outlet";
  EXPECT_GT(outlet.routing.peak_out, 0) << "the outlet passes its peak";
}

// Sediment generated (upland erosion with particle classes, gullies,
// channel erosion) equals what leaves the outlet plus what settles in the
// channels, stays in sinkholes and is trapped in ponds. A water cell's own
// erosion has no particle classes (all fractions 0) and never enters a
// channel, so upland erosion counts with the class fractions of each cell.
TEST(RoutingBalance, SedimentIsAccountedFor) {
  SKIP_WITHOUT_GENERATOR();
  ScratchDir scratch;
  stormcalc::Run run;
  std::vector<double> gully;
  auto keep_gullies = [&](stormcalc::Run& r) {
    gully.assign(static_cast<std::size_t>(r.num_cells) + 1, 0.0);
    for (int i = 1; i <= r.num_cells; ++i) {
      for (const GULLY_INFO& g : r.cell(i).gullies) gully[i] += g.gully_erosion * 2000.0;
    }
  };
  ASSERT_TRUE(run_generated(run, 400, keep_gullies));
  double upland = 0, gullies = 0, eroded = 0, settled = 0, pond_trapped = 0, outlet = 0;
  for (int i = 1; i <= run.num_cells; ++i) {
    const COLLUMN_INFO& c = run.cell(i);
    const RUNOFF_INFO& ro = c.runoff;
    const ClassValues& f = kClassFractionTable[static_cast<std::size_t>(c.soil.soil_id)];
    const double own_share = c.area_not_terraced / c.cell_area;
    double ponds_out = 0;
    for (int k = 1; k <= kParticleClasses; ++k) {
      const double supplied = ro.sediment_in[k] + ro.eroded_sediment * own_share * f[k] +
                              ro.impound_sediment[k] * 2000.0;
      const double net = ro.sediment_yield[k] * 2000.0 - supplied;
      (net > 0 ? eroded : settled) += std::abs(net);
      upland += ro.eroded_sediment * f[k];
      ponds_out += ro.impound_sediment[k] * 2000.0;
    }
    gullies += gully[i];
    if (!c.impoundments.empty()) pond_trapped += ro.eroded_sediment * (1 - own_share) - ponds_out;
    if (i == run.outlet_cell) {
      for (int k = 1; k <= kParticleClasses; ++k) outlet += ro.sediment_yield[k] * 2000.0;
    } else if (c.rec_cell_position > run.num_cells) {
      for (int k = 1; k <= kParticleClasses; ++k) settled += ro.sediment_yield[k] * 2000.0;
    }
  }
  EXPECT_GT(outlet, 0) << "the outlet passes its sediment to the outside";
  EXPECT_NEAR(run.outlet_sediment[6] * 2000.0, outlet, 1e-5 * outlet);
  EXPECT_GT(gullies, 0);
  EXPECT_GT(settled, 0);
  const double generated = upland + gullies + eroded;
  EXPECT_NEAR(outlet + settled + pond_trapped, generated, 1e-4 * generated);
}

TEST(RoutingBadInput, EndsCleanly) {
  SKIP_WITHOUT_GENERATOR();
  struct Row {
    const char* name;
    std::function<void(stormcalc::Run&)> change;
    const char* console;  // a whole line expected on the console, when not empty
  };
  const Row rows[] = {
      {"every cell a sinkhole",
       [](stormcalc::Run& r) {
         for (int i = 1; i <= r.num_cells; ++i)
           r.cell(i).rec_cell = r.cell(i).rec_cell_division = 0;
       },
       "Warning: no cell drains out of the watershed; cell 1/000 was routed as its outlet.\n"},
      {"cycle of receiving cells",
       [](stormcalc::Run& r) {
         r.cell(2).rec_cell = r.cell(1).col_number;
         r.cell(2).rec_cell_division = r.cell(1).cell_division;
         r.cell(1).rec_cell = r.cell(2).col_number;
         r.cell(1).rec_cell_division = r.cell(2).cell_division;
       },
       "Warning: cells 1/000 2/000 drain into a loop of receiving cells and are not routed.\n"},
      {"no outlet, the route starts in a loop",
       [](stormcalc::Run& r) {
         // Cells 1 and 2 drain into each other and the last cell into cell 1:
         // nothing leaves, and the fallback outlet, cell 1, lies in the loop.
         r.cell(1).rec_cell = r.cell(2).col_number;
         r.cell(1).rec_cell_division = r.cell(2).cell_division;
         r.cell(2).rec_cell = r.cell(1).col_number;
         r.cell(2).rec_cell_division = r.cell(1).cell_division;
         r.cell(r.num_cells).rec_cell = r.cell(1).col_number;
         r.cell(r.num_cells).rec_cell_division = r.cell(1).cell_division;
       },
       "Warning: no cell drains out of the watershed; cell 1/000 was routed as its outlet.\n"},
      {"a ring of every cell",
       [](stormcalc::Run& r) {
         for (int i = 1; i <= r.num_cells; ++i) {
           const int next = i % r.num_cells + 1;
           r.cell(i).rec_cell = r.cell(next).col_number;
           r.cell(i).rec_cell_division = r.cell(next).cell_division;
         }
       },
       "Warning: no cell drains out of the watershed; cell 1/000 was routed as its outlet.\n"},
      {"two cells drain outside",
       [](stormcalc::Run& r) {
         r.cell(5).rec_cell = r.cell(r.num_cells).col_number + 1;
         r.cell(5).rec_cell_division = 0;
       },
       "Warning: cells 5/000 also drain outside the watershed; the outlet is cell 64/000. Their "
       "trees are routed after the sinkhole trees.\n"},
      {"zero rainfall", [](stormcalc::Run& r) { r.watershed.storm_rainfall = 0; }, ""},
      {"zero areas",
       [](stormcalc::Run& r) {
         for (int i = 1; i <= r.num_cells; ++i) r.cell(i).cell_area = 0;
       },
       ""},
  };
  for (const Row& row : rows) {
    ScratchDir scratch;
    stormcalc::Run run;
    std::string console;
    const bool completed = run_generated(run, 64, row.change, &console);
    if (*row.console != '\0') {
      EXPECT_NE(console.find(std::string("\n") + row.console), std::string::npos) << row.name;
    }
    if (!completed) {
      // A stop names what cannot go on ("Error ..." or "ERROR: ...").
      const bool named =
          console.find("Error") != std::string::npos || console.find("ERROR") != std::string::npos;
      EXPECT_TRUE(named) << row.name;
      continue;
    }
    for (int i = 1; i <= run.num_cells; ++i) {
      const COLLUMN_INFO& c = run.cell(i);
      for (double v :
           {c.routing.volume_out, static_cast<double>(c.routing.peak_out),
            static_cast<double>(c.runoff.attached_n), static_cast<double>(c.runoff.soluble_n),
            static_cast<double>(c.pesticide.soluble_pest)}) {
        ASSERT_TRUE(std::isfinite(v)) << row.name << " cell " << i;
      }
      for (int k = 1; k <= kParticleClasses; ++k) {
        ASSERT_TRUE(std::isfinite(c.runoff.sediment_yield[k])) << row.name << " cell " << i;
      }
    }
    if (std::string(row.name) == "two cells drain outside") {
      EXPECT_GE(run.cell(5).routing.drainage_area, run.cell(5).cell_area) << "its tree is routed";
      EXPECT_EQ(console.find("not routed"), std::string::npos);
    }
    if (std::string(row.name) == "every cell a sinkhole") {
      // Cell 1 is both the fallback outlet and a sinkhole: routed once.
      EXPECT_FLOAT_EQ(run.cell(1).routing.drainage_area, run.cell(1).cell_area);
    }
  }
}

}  // namespace
}  // namespace stormcalc

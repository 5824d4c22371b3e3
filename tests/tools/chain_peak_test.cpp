// From a DEM whose slopes are known exactly to the engine's outlet peak, set
// against the hand method a hydrologist would check it with: TR-55's
// graphical peak at the NEH-lag concentration time of the longest flow path.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "drainage.h"
#include "project.h"
#include "tilted_v.h"
#include "tr55.h"
#include "working_dir_reader.h"

namespace fs = std::filesystem;

namespace {

const fs::path kWsprep = fs::path(RILL_BINARY_DIR) / "tools/wsprep/wsprep";
const fs::path kStormcalc = fs::path(RILL_BINARY_DIR) / "engine/stormcalc";
constexpr double kFeetPerMetre = 1 / 0.3048;

int run(const fs::path& dir, const std::string& cmd, std::string* err = nullptr) {
  const std::string line = "cd '" + dir.string() + "' && " + cmd + " >out.txt 2>err.txt";
  const int rc = std::system(line.c_str());
  if (err) *err = wd::slurp(dir / "err.txt") + wd::slurp(dir / "out.txt");
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Longest D8 flow path to the outlet, m.
double longest_flow_path_m(const terrain::Project& p) {
  const terrain::Drainage& d = p.drainage;
  std::vector<double> to_outlet(d.code.size(), 0);
  double longest = 0;
  for (auto j = d.order.size(); j-- > 0;) {
    const uint32_t i = d.order[j];
    if (!d.inside[i]) continue;
    const size_t t = terrain::downstream(d.code, i);
    if (t != terrain::kNoRaster && d.inside[t])
      to_outlet[i] = to_outlet[t] + d8::step_sides(d.code[i]) * p.cellsize;
    longest = std::max(longest, to_outlet[i]);
  }
  return longest;
}

struct Outlet {
  double area_acres = 0, runoff_in = 0, peak_cfs = 0;
};

// The outlet line of the INITIAL section: drainage area, cell area, rainfall,
// EI, cell, division, runoff, peak flow, sediment yield.
Outlet read_outlet(const fs::path& nps) {
  const std::vector<std::string> l = wd::lines(nps);
  for (size_t i = 0; i + 2 < l.size(); ++i)
    if (l[i] == "INITIAL") {
      std::istringstream in(l[i + 2]);
      double v[9] = {};
      for (double& x : v) in >> x;
      return {v[0], v[6], v[7]};
    }
  ADD_FAILURE() << nps << " has no INITIAL section";
  return {};
}

}  // namespace

TEST(ChainPeak, ATiltedVPeaksWithinAFactorOf1Point6OfTheGraphicalPeak) {
  if (!fs::exists(kStormcalc)) GTEST_SKIP() << "the engine is not built";
  const fs::path base = fs::path(testing::TempDir()) / ("chain_peak_" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base);
  // 2 km of channel between planes 0.5 km wide, rasters of 10 m, cells of 1 ha.
  terrain::Settings s;
  s.threshold_ha = 2;
  s.pixels_per_cell = 10;
  const terrain::Project p = terrain::build_project(fixture::tilted_v(200, 101, 10), s);
  terrain::write_project(p, base / "v", false);

  constexpr double kRain = 4.0, kCurveNumber = 78;  // row crops, straight row, good, group B
  std::string err;
  ASSERT_EQ(run(base,
                "'" + kWsprep.string() +
                    "' v --out v.dat --landuse row-crops --soil B --rain 4 --storm-type II "
                    "--report cells.csv",
                &err),
            0)
      << err;
  // What the model is given: the channel's slope in the channel cells, the
  // planes' in every cell's land slope (the channel's own rasters pull a
  // channel cell's mean to 4.7 %). Along the bottom edge the planes' flow
  // lines gather and run along the edge, so its cells are left out.
  const wd::CsvTable report = wd::csv_table(base / "cells.csv");
  ASSERT_FALSE(report.rows.empty());
  const int bottom_row = p.kalvor.cells.back().grid_row;
  int channel_cells = 0;
  for (const wd::CsvRow& r : report.rows) {
    SCOPED_TRACE("cell " + r.at("cell") + " " + r.at("division"));
    EXPECT_NEAR(std::stod(r.at("land_slope_pct")), 5.0, 0.5);
    const int id = std::stoi(r.at("cell"));
    if (p.kalvor.cells.at(static_cast<size_t>(id) - 1).grid_row == bottom_row) continue;
    if (std::stoi(r.at("channel_order")) > 0 && std::stoi(r.at("division")) == 0) {
      ++channel_cells;
      EXPECT_NEAR(std::stod(r.at("channel_slope_pct")), 2.0, 0.2);
    }
  }
  EXPECT_GE(channel_cells, 15);
  ASSERT_EQ(run(base, "'" + kStormcalc.string() + "' v.dat 1 0 0", &err), 0) << err;
  const Outlet o = read_outlet(base / "v.nps");

  const double area = static_cast<double>(p.drainage.watershed_rasters) * 100 / 4046.8564224;
  EXPECT_NEAR(o.area_acres, area, 0.02 * area);
  EXPECT_NEAR(o.runoff_in, tr55::runoff_in(kRain, kCurveNumber), 0.01);
  const double length_ft = longest_flow_path_m(p) * kFeetPerMetre;
  const double tc = tr55::neh_lag_tc_h(length_ft, kCurveNumber, 5.0);
  const double reference = tr55::graphical_peak_cfs("II", area, kRain, kCurveNumber, tc);
  RecordProperty("peak_cfs", std::to_string(o.peak_cfs));
  RecordProperty("graphical_peak_cfs", std::to_string(reference));
  EXPECT_GT(o.peak_cfs, reference / 1.6) << "Tc " << tc << " h over " << length_ft << " ft";
  EXPECT_LT(o.peak_cfs, reference * 1.6) << "Tc " << tc << " h over " << length_ft << " ft";
  std::printf("outlet peak %.1f cfs, graphical peak %.1f cfs at Tc %.2f h (%.0f ft), ratio %.2f\n",
              o.peak_cfs, reference, tc, length_ft, o.peak_cfs / reference);
  fs::remove_all(base);
}

// The results and GIS writers on small hand-filled runs: whole lines of every
// section, the rounding, the guarded divisions, sinkholes and the outlet, the
// 0.013 roughness rule and each cell's own pesticide concentrations.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine_test_support.h"
#include "input/input_reader.h"
#include "model/loops.h"
#include "model/route_walk.h"
#include "output/results.h"
#include "routing/source_cells.h"
#include "run/run.h"
#include "run/storage.h"

namespace stormcalc {
namespace {

constexpr double kAcreInch = 3630.0;  // cubic feet

std::string f(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string f(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string read_back(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  return text;
}

struct Written {
  std::string results;
  std::string gis;
  std::string console;
  bool stopped = false;  // the run stopped (status 1) inside the writer
};

Written write(Run& run, bool with_gis = true,
              unsigned threads = std::thread::hardware_concurrency()) {
  testing::Console console(run);
  std::FILE* results = std::tmpfile();
  std::FILE* gis = with_gis ? std::tmpfile() : nullptr;
  const int status = testing::exit_status([&] { write_results(run, results, gis, threads); });
  EXPECT_TRUE(status == 0 || status == 1);
  const bool stopped = status != 0;
  Written out{read_back(results), gis != nullptr ? read_back(gis) : "", console.text(), stopped};
  std::fclose(results);
  if (gis != nullptr) std::fclose(gis);
  return out;
}

// The lines of one section, from its name through its closing "****".
std::string section(const std::string& text, const std::string& name) {
  const std::size_t start = text.find(name + "\n");
  if (start == std::string::npos) return "(no section " + name + ")";
  const std::size_t end = text.find("****\n", start);
  return text.substr(start, end + 5 - start);
}

// n plain silt cells of 10 acres, each draining to the next, the last out of
// the watershed (position n + 1), which is the outlet.
void make_cells(Run& run, int n) {
  testing::make_cells(run, n, 10.0f, 2.5f);
  std::snprintf(run.watershed.watershed_id, sizeof run.watershed.watershed_id, "Test field\n");
  run.watershed.storm_ei = 35.0f;
  for (int i = 1; i <= n; ++i) run.cell(i).routing.drainage_area = 10.0f * static_cast<float>(i);
  run.outlet_cell = n;
}

const char* const kZeroSediment = "   0.00    0.00   0   0    0.00    0.00    0.00\n";
const char* const kZeroClass = "      0.00   0.00  0.00   0.00    0\n";

TEST(Results, EmptyWatershedWritesEverySection) {
  stormcalc::Run run;
  make_cells(run, 1);
  run.cell(1).routing.drainage_area = 0;
  Written out = write(run);
  std::string expected = "FEEDLOT\n****\nINITIAL\nTest field\n";
  expected += "0.00 10.00 2.50 35.00 1 000 0.00 0.00 0.00\n";
  expected += "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00\n****\nSEDIMENT\n";
  for (int k = 1; k <= 6; ++k) expected += kZeroSediment;
  expected += "****\nSOIL_LOSS\n 1 000 0.00 0.00 0.00 0.00 0.00 0.00   0.0\n";
  for (int k = 1; k <= 6; ++k) expected += kZeroClass;
  expected +=
      "****\nNUTRIENT\n"
      " 1 000 0.00       0.00  0.00     0.00  0.00   0.00\n"
      "         0.00  0.00     0.00  0.00  0.00           0.00   0.00   0.00\n"
      "****\nPESTICIDE\n0\n****\n";
  EXPECT_EQ(out.results, expected);
  EXPECT_EQ(out.gis,
            "******* GIS SOIL LOSS OUTPUT *******\n"
            "1 000 0 0.00 0.00 0 0.00 0 0.0 0.00 0.00 0.00 0.00 0\n"
            "******* GIS NUTRIENT OUTPUT *******\n"
            "1 000 0 0.00 0.00 0.00 0.00 0 0.00 0.00 0.00 0.00 0 0.00 0.00 0\n");

  std::string progress = "     ... Initial Output Being Created                \r";
  for (int k = 1; k <= 6; ++k) {
    progress += "   " + std::to_string(k) + " ... Sediment Output Being Created            \r";
  }
  progress += "  1 ... Soil Loss Output Being Created         \r";
  progress += "  1 ... Nutrient Output Being Created           \r";
  EXPECT_EQ(out.console, progress);

  // Without a GIS file the results are the same.
  stormcalc::Run again;
  make_cells(again, 1);
  again.cell(1).routing.drainage_area = 0;
  EXPECT_EQ(write(again, false).results, expected);
}

TEST(Results, RoundingSendsHalvesUp) {
  const struct {
    const char* name;
    double x;
    int expected;
  } cases[] = {
      {"plus half", 2.5, 3},
      {"minus half", -2.5, -2},
      {"below half", 0.49, 0},
      {"just below minus half", -0.51, -1},
      {"whole", -3.0, -3},
      {"beyond int", 1e12, INT_MAX},
      {"beyond int below", -1e12, INT_MIN},
      {"not a number", std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(rnd(c.x), c.expected) << c.name;
}

TEST(Results, FeedlotLinesWithTheirCellTotals) {
  stormcalc::Run run;
  make_cells(run, 3);
  run.cell(1).cell_division = 12;
  FEEDLOT_INFO a;
  a.out_n_conc = 1.25f;
  a.out_p_conc = 2.5f;
  a.out_cod_conc = 3.75f;
  a.n_mass = 0.125f;
  a.p_mass = 10.0f;
  a.cod_mass = 20.0f;
  a.rating = 42;
  FEEDLOT_INFO b = a;
  b.rating = 7;
  run.cell(1).feedlots = {a, b};
  run.cell(1).feedlot_totals = FEEDLOT_TOTALS{1.5f, 2.25f, 3.0f};
  run.cell(3).feedlots = {b};
  Written out = write(run);
  EXPECT_EQ(section(out.results, "FEEDLOT"),
            "FEEDLOT\n"
            "1 012 1.250 2.500 3.750 0.125 10.000 20.000 42\n"
            "TOTL 1.50 2.25 3.00\n"
            "1 012 1.250 2.500 3.750 0.125 10.000 20.000 7\n"
            "TOTL 1.50 2.25 3.00\n"
            "3 000 1.250 2.500 3.750 0.125 10.000 20.000 7\n"
            "****\n");
  const std::string progress = "  %d ... Feedlot Output Being Created          \r";
  EXPECT_EQ(out.console.find(f(progress.c_str(), 1) + f(progress.c_str(), 1) +
                             f(progress.c_str(), 3) + "     ... Initial"),
            0u)
      << out.console;
}

// Two cells, the second the outlet with 20 acres drained and 1.5 inches of
// runoff at its bottom.
void fill_outlet(Run& run) {
  make_cells(run, 2);
  COLLUMN_INFO& o = run.cell(2);
  o.routing.volume_out = 20 * kAcreInch * 1.5;
  o.routing.peak_out = 12.5f;
  for (int k = 1; k <= 5; ++k) o.runoff.sediment_yield[k] = static_cast<float>(k);
  o.runoff.attached_n = 40;
  o.runoff.soluble_n = 10;
  o.runoff.attached_p = 8;
  o.runoff.soluble_p = 4;
  o.runoff.soluble_cod = 100;
  // The routing fills the upland table by class only, never its total.
  const float upland[7] = {0, 3, 4, 6, 8, 9, 0};
  const float gully[7] = {0, 1, 0, 0, 0, 0, 1};
  for (int k = 0; k <= 6; ++k) {
    run.watershed_upland_erosion[k] = upland[k];
    run.watershed_gully_erosion[k] = gully[k];
  }
}

TEST(Results, InitialAndSedimentFromTheOutlet) {
  stormcalc::Run run;
  fill_outlet(run);
  Written out = write(run);
  const double a = 20;
  const double cf = 1e6 / (1.5 * 3630 * 62.4);
  EXPECT_EQ(section(out.results, "INITIAL"),
            "INITIAL\nTest field\n" + f("20.00 10.00 2.50 35.00 2 000 1.50 12.50 15.00\n") +
                f("%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f\n", 40 / a, 10 / a, 10 / a * cf, 8 / a,
                  4 / a, 4 / a * cf, 100 / a, 100 / a * cf) +
                "****\n");

  // Delivery ratio and enrichment ratio of each class, rounded; the total
  // upland erosion is the sum of the classes.
  const int delivery[7] = {0, 25, 50, 50, 50, 56, 48};
  const double upland[7] = {0, 3, 4, 6, 8, 9, 30};
  const double gully[7] = {0, 1, 0, 0, 0, 0, 1};
  std::string expected = "SEDIMENT\n";
  for (int k = 1; k <= 6; ++k) {
    const double yield = k == 6 ? 15 : k;
    expected += f("%7.2f %7.2f %3d %3d %7.2f %7.2f %7.2f\n", upland[k] / a, gully[k] / a,
                  delivery[k], 1, cf * yield * 2000 / a, yield / a, yield);
  }
  EXPECT_EQ(section(out.results, "SEDIMENT"), expected + "****\n");
  EXPECT_NE(out.results.find("14.72\n****\nSEDIMENT"), std::string::npos);  // COD ppm, by hand
}

// Divisions by an area of 0 (a cell of no size, an outlet that drains
// nothing) print 0, never nan or inf.
TEST(Results, NoAreaPrintsZeros) {
  stormcalc::Run run;
  fill_outlet(run);
  for (int i = 1; i <= 2; ++i) {
    COLLUMN_INFO& c = run.cell(i);
    c.cell_area = 0;
    c.routing.drainage_area = 0;
    c.routing.volume_in = 100;
    c.routing.volume_out = 5000;
    c.runoff.eroded_sediment = 300;
    c.runoff.tot_N_within_cell = 2;
    c.runoff.tot_P_within_cell = 1;
    c.pesticide.soluble_pest = 1;
    c.pesticide.soluble_pesticide = 2;
  }
  run.pesticide = PESTICIDE_DATA{};
  Written out = write(run);
  for (const std::string& text : {out.results, out.gis}) {
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
  }
  EXPECT_FLOAT_EQ(run.cell(1).pesticide.soluble_pesticide, 2.0f);  // not divided by 0
}

// Cell 1 drains into cell 2, which drains out of the watershed (the
// outlet); cell 3 is a sinkhole. All three make the same runoff.
void fill_flow(Run& run) {
  make_cells(run, 3);
  run.cell(3).rec_cell_position = 0;
  run.cell(3).routing.drainage_area = 10;
  run.cell(2).rec_cell_position = run.outside();
  run.outlet_cell = 2;
  for (int i = 1; i <= 3; ++i) {
    COLLUMN_INFO& c = run.cell(i);
    c.runoff.runoff = 0.6f;
    c.routing.volume_out = 10 * kAcreInch * 0.6;
    c.routing.peak_out = 3.25f;
    c.runoff.soluble_n = 5;
    c.runoff.soluble_p = 2;
    c.runoff.soluble_cod = 30;
    c.runoff.attached_n = 3;
    c.runoff.attached_p = 1;
    c.runoff.tot_N_within_cell = 4;
    c.runoff.tot_P_within_cell = 1.5f;
    c.runoff.N_runoff = 0.5f;
    c.runoff.P_runoff = 0.25f;
    c.runoff.COD_runoff = 3;
  }
  COLLUMN_INFO& two = run.cell(2);
  two.routing.volume_in = run.cell(1).routing.volume_out;
  two.routing.volume_out = two.routing.volume_in + 10 * kAcreInch * 0.8;
  two.routing.peak_in = 3.25f;
  two.routing.peak_out = 5.5f;
}

TEST(Results, SoilLossRunoffOfChainOutletAndSinkhole) {
  stormcalc::Run run;
  fill_flow(run);
  Written out = write(run);
  const std::string s = section(out.results, "SOIL_LOSS");
  // Cell 2: 6 acre-inches in over the 10 acres above, 14 out over 20 acres.
  const double v_in = 6, v_out = 14;
  const struct {
    const char* name;
    std::string line;
  } cases[] = {
      {"head cell", " 1 000 10.00 0.60 0.00 0.00 0.60 3.25   0.0\n"},
      {"outlet", f(" 2 000 20.00 0.60 %4.2f 3.25 %4.2f 5.50 %5.1f\n", v_in / 10, v_out / 20,
                   v_in * 100 / v_out)},
      {"sinkhole", " 3 000 10.00 0.60 0.00 0.00 0.00 3.25   0.0\n"},
  };
  for (const auto& c : cases) EXPECT_NE(s.find(c.line), std::string::npos) << c.name << "\n" << s;
  EXPECT_NE(out.gis.find(
                f("2 000 20 0.80 0.60 3 0.70 6 %.1f 0.00 0.00 0.00 0.00 0\n", v_in * 100 / v_out)),
            std::string::npos)
      << out.gis;
}

TEST(Results, NutrientConcentrationsOnlyWhereWaterLeaves) {
  stormcalc::Run run;
  fill_flow(run);
  Written out = write(run);
  const std::string s = section(out.results, "NUTRIENT");
  // ppm per lb/acre of a runoff depth d (inches) over the drainage area
  auto cf = [](double d) { return 1e6 / (d * 3630 * 62.4); };
  struct Case {
    const char* name;
    int cell;
    double area;
    double factor;
  };
  const Case cases[] = {
      {"head cell", 1, 10, cf(0.6)},
      {"outlet", 2, 20, cf(14.0 / 20)},
      {"sinkhole", 3, 10, 0},
  };
  for (const Case& c : cases) {
    const double ns = 5 / c.area, ps = 2 / c.area, cs = 30 / c.area;
    const std::string lines =
        f("%2d %.3d %.2f      %5.2f %5.2f    %5.2f %5.2f %6.2f\n", c.cell, 0, c.area, 0.4,
          3 / c.area, 0.5, ns, ns * c.factor) +
        f("        %5.2f %5.2f    %5.2f %5.2f %5.2f         %6.2f %6.2f %6.2f\n", 0.15, 1 / c.area,
          0.25, ps, ps * c.factor, 3.0, cs, cs * c.factor);
    EXPECT_NE(s.find(lines), std::string::npos) << c.name << "\n" << s;
    const std::string gis = f(
        "%d 000 %d 0.40 %.2f 0.50 %.2f %d 0.15 %.2f 0.25 %.2f %d 3.00 %.2f %d\n", c.cell,
        static_cast<int>(c.area), 3 / c.area, ns, static_cast<int>(std::floor(ns * c.factor + 0.5)),
        1 / c.area, ps, static_cast<int>(std::floor(ps * c.factor + 0.5)), cs,
        static_cast<int>(std::floor(cs * c.factor + 0.5)));
    EXPECT_NE(out.gis.find(gis), std::string::npos) << c.name << "\n" << out.gis;
  }
}

// A cell of silt with its own erosion, upstream sediment and pond release.
TEST(Results, SoilLossSedimentByClass) {
  stormcalc::Run run;
  make_cells(run, 1);
  COLLUMN_INFO& c = run.cell(1);
  c.area_not_terraced = 8;
  c.runoff.eroded_sediment = 4000;
  const double in[6] = {0, 200, 400, 600, 800, 1000};                 // pounds
  const double pond[6] = {0, 0.01, 0, 0, 0, 0.02};                    // tons
  const double leaving[6] = {0, 0.1, 0.3, 1.2, 0.6, 0.4};             // tons
  const double fraction[7] = {0, 0.05, 0.08, 0.50, 0.31, 0.06, 1.0};  // silt
  for (int k = 1; k <= 5; ++k) {
    c.runoff.sediment_in[k] = static_cast<float>(in[k]);
    c.runoff.impound_sediment[k] = static_cast<float>(pond[k]);
    c.runoff.sediment_yield[k] = static_cast<float>(leaving[k]);
  }
  Written out = write(run);
  std::string expected = "SOIL_LOSS\n 1 000 10.00 0.00 0.00 0.00 0.00 0.00   0.0\n";
  double s6 = 0, i6 = 0, y6 = 0;
  for (int k = 1; k <= 6; ++k) {
    double s = k < 6 ? in[k] / 2000 : s6;
    double i = k < 6 ? pond[k] : i6;
    double y = k < 6 ? static_cast<float>(leaving[k]) : y6;
    if (k < 6) {
      s6 += s;
      i6 += i;
      y6 += y;
    }
    const double w = 4000 * fraction[k] * 8 / 10 + s * 2000 + i * 2000;
    const double o = y * 2000;
    const double p = (w - o) / std::max(w, o) * 100;
    expected += f("      %4.2f %6.2f %5.2f %6.2f %4d\n", 4000 / (10 * 2000.0) * fraction[k], s,
                  4000 * fraction[k] / 2000, y, static_cast<int>(std::floor(p + 0.5)));
  }
  EXPECT_EQ(section(out.results, "SOIL_LOSS"), expected + "****\n");
}

// Deposition below half a percent either way prints as none.
TEST(Results, SmallDepositionPrintsZero) {
  stormcalc::Run run;
  make_cells(run, 1);
  COLLUMN_INFO& c = run.cell(1);
  const struct {
    const char* name;
    float in_pounds;
    float out_tons;
    const char* printed;
  } cases[] = {
      {"0.3 percent", 1000, 0.4985f, "   0"},
      {"-0.4 percent", 996, 0.5f, "   0"},
      {"0.6 percent", 1000, 0.497f, "   1"},
      {"-0.6 percent", 994, 0.5f, "  -1"},
  };
  for (int k = 1; k <= 4; ++k) {
    c.runoff.sediment_in[k] = cases[k - 1].in_pounds;
    c.runoff.sediment_yield[k] = cases[k - 1].out_tons;
  }
  // The values the verification table takes hold the zero as well.
  const SoilLossCell v = soil_loss_values(run, 1);
  EXPECT_EQ(v.deposition[1], 0.0);
  EXPECT_EQ(v.deposition[2], 0.0);
  EXPECT_NEAR(v.deposition[3], 0.6, 1e-4);
  const std::string s = section(write(run).results, "SOIL_LOSS");
  std::size_t at = s.find('\n', s.find('\n') + 1) + 1;  // first class line
  for (const auto& row : cases) {
    const std::string line = s.substr(at, s.find('\n', at) - at);
    EXPECT_EQ(line.substr(line.size() - 4), row.printed) << row.name << ": " << line;
    at = s.find('\n', at) + 1;
  }
}

// A cell of channel roughness 0.013 passes on no more sediment than it has;
// any other roughness prints the yield as routed.
TEST(Results, RoughnessMarkCapsTheYield) {
  const struct {
    const char* name;
    float mannings;
    const char* clay;
    const char* total;
  } cases[] = {
      {"0.013", 0.013f, "      0.00   0.50  0.00   0.50    0\n",
       "      0.00   0.50  0.00   0.50    0\n"},
      {"0.012", 0.012f, "      0.00   0.50  0.00   0.75  -33\n",
       "      0.00   0.50  0.00   0.75  -33\n"},
      {"0.0131", 0.0131f, "      0.00   0.50  0.00   0.75  -33\n",
       "      0.00   0.50  0.00   0.75  -33\n"},
  };
  for (const auto& row : cases) {
    stormcalc::Run run;
    make_cells(run, 1);
    COLLUMN_INFO& c = run.cell(1);
    c.channel.chan_mannings = row.mannings;
    c.runoff.sediment_in[1] = 1000;      // half a ton in, nothing eroded
    c.runoff.sediment_yield[1] = 0.75f;  // more out than came in
    const std::string s = section(write(run).results, "SOIL_LOSS");
    const std::string expected =
        std::string("SOIL_LOSS\n 1 000 10.00 0.00 0.00 0.00 0.00 0.00   0.0\n") + row.clay +
        kZeroClass + kZeroClass + kZeroClass + kZeroClass + row.total + "****\n";
    EXPECT_EQ(s, expected) << row.name;
  }
}

// Two cells with pesticide leaving and a third without: each cell's
// concentrations come from its own runoff depth and sediment.
TEST(Results, PesticideConcentrationsPerCell) {
  stormcalc::Run run;
  make_cells(run, 3);
  run.pesticide = PESTICIDE_DATA{};
  run.pesticide->name = "atrazine";
  struct Fill {
    float drained, depth, sediment_tons, soluble, attached;
  };
  const Fill fill[4] = {
      {}, {10, 0.5f, 2e-6f, 2, 3}, {20, 1.0f, 5e-6f, 1, 2}, {30, 2.0f, 1e-6f, 0, 0}};
  for (int i = 1; i <= 3; ++i) {
    COLLUMN_INFO& c = run.cell(i);
    c.pesticide_indicator = 1;
    c.routing.drainage_area = fill[i].drained;
    c.routing.volume_out = fill[i].drained * kAcreInch * fill[i].depth;
    c.runoff.sediment_yield[1] = fill[i].sediment_tons;
    PESTICIDE_INFO& p = c.pesticide;
    p.soluble_pest = fill[i].soluble;
    p.sediment_pest = fill[i].attached;
    p.soluble_pesticide = 0.5f;   // pounds, the cell's own
    p.attached_pesticide = 0.3f;  // pounds
    p.runoff_concentration = 0.12f;
    p.soluble_share = 1.5f;
    p.enriched_concentration = 0.75f;
    p.attached_share = 0.5f;
    p.leached_pesticide = 0.02f;
    p.leached_share = 0.2f;
  }
  Written out = write(run);
  std::string expected = "PESTICIDE\n1         atrazine \n";
  for (int i = 1; i <= 2; ++i) {
    const Fill& x = fill[i];
    const double cf = 1e6 / (static_cast<double>(x.depth) * 3630 * 62.4);
    const double k1 = x.soluble * cf / x.drained;
    const double k2 = x.attached / (static_cast<double>(x.sediment_tons) * 1e6);
    expected += f("      %d 000 %5.2f %5.2f %5.2f %5.2f %5.2f %5.2f\n", i, x.drained, 0.05, 0.12,
                  1.5, x.soluble / x.drained, k1);
    expected += f("        %5.2f %5.2f %5.2f %5.2f %5.2f        %5.2f %5.2f\n", 0.03, 0.75, 0.5,
                  x.attached / x.drained, k2, 0.02, 0.2);
  }
  EXPECT_EQ(section(out.results, "PESTICIDE"), expected + "****\n");
  // Cell 1's attached concentration is 1.5, not the 3.0 the last cell's
  // sediment would give.
  EXPECT_NE(out.results.find("  1.50         0.02  0.20\n      2 000"), std::string::npos);

  // The records now hold per-acre values.
  const PESTICIDE_INFO& p1 = run.cell(1).pesticide;
  EXPECT_FLOAT_EQ(p1.soluble_pesticide, 0.05f);
  EXPECT_FLOAT_EQ(p1.attached_pesticide, 0.03f);
  EXPECT_FLOAT_EQ(p1.soluble_pest, 0.2f);
  EXPECT_FLOAT_EQ(p1.sediment_pest, 0.3f);
  EXPECT_NE(out.console.find(" 1...Pesticide Output Being Created              \r"),
            std::string::npos);
  EXPECT_EQ(out.console.find(" 3...Pesticide"), std::string::npos);
}

// What a write leaves: the files, the console, the outlet-sediment array and
// every cell's pesticide values (made per acre).
struct Outcome {
  Written written;
  std::vector<float> outlet;
  std::vector<float> pesticide;
};

Outcome write_with(Run& run, bool with_gis, unsigned threads) {
  Outcome o;
  o.written = write(run, with_gis, threads);
  o.outlet.assign(std::begin(run.outlet_sediment), std::end(run.outlet_sediment));
  for (int i = 1; i <= run.num_cells; ++i) {
    const PESTICIDE_INFO& p = run.cell(i).pesticide;
    o.pesticide.insert(o.pesticide.end(), {p.soluble_pesticide, p.attached_pesticide,
                                           p.soluble_pest, p.sediment_pest});
  }
  return o;
}

// A generated watershed of `cells` cells through loops and routing, then
// `change`.
bool generated_run(Run& run, int cells, const std::function<void(Run&)>& change) {
#ifndef RILL_WSGEN
  (void)run, (void)cells, (void)change;
  return false;
#else
  const std::string file = "ws" + std::to_string(cells) + ".dat";
  const std::string command = std::string(RILL_WSGEN) + " " + std::to_string(cells) + " " + file;
  if (!std::filesystem::exists(file) && std::system(command.c_str()) != 0) return false;
  testing::Console console(run);
  std::FILE* data = std::fopen(file.c_str(), "rb");
  if (data == nullptr) return false;
  run.names.data = file;
  read_watershed(run, data);
  std::fclose(data);
  loop_1a(run);
  loop_1b(run);
  run.outlet_cell = SRC_CELLS(run, run.num_cells);
  ROUTING(run, run.outlet_cell);
  change(run);
  return true;
#endif
}

// Soil type 9 has no class fractions: the run stops at the cell.
constexpr int kStopCell = 4096 + 1234;
void bad_soil_type(Run& run) {
  run.cell(kStopCell).soil.soil_id = 9;
}
void no_change(Run&) {}
// Only cells from 9000 on have pesticide leaving them: the listing's first
// line comes in a later chunk of cells.
void late_pesticide(Run& run) {
  for (int i = 1; i < 9000 && i <= run.num_cells; ++i) {
    run.cell(i).pesticide.soluble_pest = 0;
    run.cell(i).pesticide.sediment_pest = 0;
  }
}

// The cells are formatted in chunks on several threads; the bytes and what
// the writer leaves behind are those of a single thread.
TEST(ResultsThreads, SameOutputForEveryThreadCount) {
  const struct {
    const char* name;
    int cells;
    bool gis;
    void (*change)(stormcalc::Run&);
  } cases[] = {
      {"one chunk", 3000, true, no_change},
      {"chunks, the last one short", 3 * 4096 + 17, true, no_change},
      {"chunks without a GIS file", 3 * 4096 + 17, false, no_change},
      {"pesticide listed from a later chunk", 3 * 4096 + 17, true, late_pesticide},
      {"stop at a bad soil type inside a chunk", 3 * 4096 + 17, true, bad_soil_type},
  };
  testing::ScratchDir scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stormcalc::Run single;
    if (!generated_run(single, c.cells, c.change)) GTEST_SKIP() << "no watershed generator";
    const Outcome expected = write_with(single, c.gis, 1);
    EXPECT_EQ(expected.written.stopped, c.change == bad_soil_type);
    if (c.change == late_pesticide) {
      // The listing's first line heads the first cell listed, from cell 9000 on.
      const std::vector<std::string> lines =
          testing::lines_of(section(expected.written.results, "PESTICIDE"));
      ASSERT_GT(lines.size(), 3U);
      EXPECT_EQ(lines[1].substr(lines[1].find_first_not_of("0123456789")),
                "         " + single.pesticide->name + " ");
      EXPECT_GE(std::stoi(lines[2]), 9000);
    }
    if (!expected.written.stopped) {
      // The array is left with the last cell's yield and the sediment
      // leaving it, as one pass over the cells leaves it.
      float yield[kClassTotal + 1] = {};
      soil_loss_values(single, c.cells, yield);
      for (int k = 1; k < kClassTotal; ++k) EXPECT_EQ(expected.outlet[k], yield[k]) << k;
      EXPECT_EQ(expected.outlet[kClassTotal],
                static_cast<float>(nutrient_values(single, c.cells).sediment_total));
    }
    for (unsigned threads : {2U, 3U, 8U}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      stormcalc::Run run;
      ASSERT_TRUE(generated_run(run, c.cells, c.change));
      const Outcome got = write_with(run, c.gis, threads);
      EXPECT_EQ(got.written.stopped, expected.written.stopped);
      EXPECT_TRUE(got.written.results == expected.written.results);
      EXPECT_TRUE(got.written.gis == expected.written.gis);
      EXPECT_TRUE(got.written.console == expected.written.console);
      EXPECT_EQ(got.outlet, expected.outlet);
      EXPECT_TRUE(got.pesticide == expected.pesticide);
    }
  }
}

// A stop inside the cells leaves the text of the cells before it, the
// stopping cell's progress line and then the message, with no section closed.
TEST(ResultsThreads, StopKeepsTheTextBeforeTheCell) {
  testing::ScratchDir scratch;
  stormcalc::Run run;
  if (!generated_run(run, 3 * 4096 + 17, bad_soil_type)) GTEST_SKIP() << "no watershed generator";
  const Outcome o = write_with(run, true, 4);
  ASSERT_TRUE(o.written.stopped);
  const std::string last_progress =
      "  " + std::to_string(kStopCell) + " ... Soil Loss Output Being Created         \r";
  const std::size_t at = o.written.console.rfind(last_progress);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(o.written.console.substr(at + last_progress.size()),
            "\nError: cell 5330 (cell number 5330) has soil_id 9; soil types are 1 sand, 2 silt, 3 "
            "clay, 4 peat, 5 water\n");
  const std::string& results = o.written.results;
  const std::size_t soil = results.find("SOIL_LOSS\n");
  ASSERT_NE(soil, std::string::npos);
  EXPECT_EQ(results.find("****\n", soil), std::string::npos);
  // Seven lines per cell before the stop.
  const auto lines = std::count(results.begin() + static_cast<long>(soil), results.end(), '\n');
  EXPECT_EQ(lines, 1 + 7 * (kStopCell - 1));
  EXPECT_EQ(std::count(o.written.gis.begin(), o.written.gis.end(), '\n'), kStopCell);
}

}  // namespace
}  // namespace stormcalc

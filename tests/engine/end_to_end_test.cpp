// stormcalc on the example watersheds, its results and GIS files compared
// with the reviewed copies of the output regression test
// (tests/engine/goldens/<example>/), which also writes them.
//
// Numbers are compared field by field: whole numbers exactly, printed
// decimals within one unit of their last printed digit (the digit a
// different rounding of the same value can change); words exactly. A
// difference names the file, the line and the field.
//
// After a deliberate change of the results, regenerate the copies with
// tools/update-goldens and review the difference line by line before
// committing it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace stormcalc {
namespace {

namespace fs = std::filesystem;
using testing::lines_of;
using testing::read_file;
using testing::write_file;

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

// A number as printed: its value and, for a decimal, the unit of its last
// digit (0 for a whole number). False for a word.
bool parse_number(const std::string& text, double& value, double& last_digit) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || text.find_first_of("nN") != std::string::npos) return false;
  const std::size_t dot = text.find('.');
  last_digit = dot == std::string::npos ? 0.0 : std::pow(10.0, -double(text.size() - dot - 1));
  return true;
}

// Differences of `actual` from `expected`, one text per field that differs.
std::vector<std::string> differences(const std::string& name, const std::string& expected,
                                     const std::string& actual) {
  std::vector<std::string> out;
  const auto want = lines_of(expected), got = lines_of(actual);
  if (want.size() != got.size()) {
    out.push_back(name + ": " + std::to_string(got.size()) + " lines, expected " +
                  std::to_string(want.size()));
  }
  for (std::size_t n = 0; n < std::min(want.size(), got.size()); ++n) {
    if (want[n] == got[n]) continue;
    const auto wf = fields_of(want[n]), gf = fields_of(got[n]);
    const std::string where = name + " line " + std::to_string(n + 1);
    if (wf.size() != gf.size()) {
      out.push_back(where + ": \"" + got[n] + "\", expected \"" + want[n] + "\"");
      continue;
    }
    for (std::size_t k = 0; k < wf.size(); ++k) {
      double w = 0, g = 0, wd = 0, gd = 0;
      const bool numbers = parse_number(wf[k], w, wd) && parse_number(gf[k], g, gd);
      const bool same = numbers ? wd == gd && std::fabs(w - g) <= wd * 1.0001 : wf[k] == gf[k];
      if (!same) {
        out.push_back(where + " field " + std::to_string(k + 1) + ": " + gf[k] + ", expected " +
                      wf[k]);
      }
    }
  }
  return out;
}

TEST(GoldenCompare, ToleratesOnlyTheLastPrintedDigit) {
  struct Case {
    const char* name;
    const char* expected;
    const char* actual;
    std::size_t differences;
  };
  const Case cases[] = {
      {"identical", "1 000 2.50 x\n", "1 000 2.50 x\n", 0},
      {"last digit", "1 000 2.50\n", "1 000 2.51\n", 0},
      {"two digits", "1 000 2.50\n", "1 000 2.52\n", 1},
      {"whole numbers exact", "17 000\n", "18 000\n", 1},
      {"other precision", "2.5\n", "2.50\n", 1},
      {"word", "FEEDLOT\n", "FEEDLOTS\n", 1},
      {"nan never matches", "0.00\n", "nan\n", 1},
      {"missing line", "a\nb\n", "a\n", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(differences("t", c.expected, c.actual).size(), c.differences) << c.name;
  }
}

// Runs the stormcalc program in a scratch folder on a copy of an example and
// compares its reviewed results.
void expect_reviewed_results(const std::string& example, const std::string& name) {
  testing::ScratchDir dir;
  fs::copy(testing::example_path(example + "/" + name + ".dat"), name + ".dat");
  const std::string command =
      std::string(RILL_STORMCALC) + " " + name + ".dat 1 0 0 > console.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read_file("console.txt");
  const fs::path reviewed = fs::path(RILL_SOURCE_DIR) / "tests/engine/goldens" / example;
  for (const std::string suffix : {".nps", ".gis"}) {
    const std::string file = name + suffix;
    const std::string got = read_file(file);
    ASSERT_FALSE(got.empty()) << file;
    for (const std::string& d : differences(file, read_file(reviewed / file), got)) {
      ADD_FAILURE() << d;
    }
  }
}

TEST(EndToEnd, SmallExampleMatchesTheReviewedResults) {
  expect_reviewed_results("small", "small");
}

TEST(EndToEnd, FarmExampleMatchesTheReviewedResults) {
  expect_reviewed_results("farm", "farm");
}

// ---------------------------------------------------------------------------
// A chain of one or two 10-acre silt cells worked out by hand from the
// formulas of the model: curve-number runoff, the empirical peak-rate
// equation (hydrology method 1) over a triangular hydrograph, USLE erosion
// with the runoff-weighted slope-length factor, transport in a triangular
// channel, and the soluble nitrogen of the soil with a fixed channel decay.

constexpr double kRain = 2.5;  // inches
constexpr double kEi = 35.0;
constexpr double kCn = 78.0, kBareCn = 85.0, kSlope = 2.0;  // percent
constexpr double kArea = 10.0;                              // acres
constexpr double kChannelLength = 660.0, kChannelSlope = 2.0, kSideSlope = 8.0, kManning = 0.035;
constexpr double kPeakFactor = 484.0;
constexpr double kDecayN = 20.0;  // percent, the cell's own reduction
constexpr double kPoreWaterN = 4.0, kNRunoffExtraction = 0.05, kNLeachExtraction = 0.25;
constexpr double kRainN = 0.8;                                 // ppm
constexpr double kFertilizerN = 120.0, kNAvailability = 40.0;  // lb/acre, percent

std::string chain_watershed(int cells) {
  std::string text = "chain\n0 0 0 0 0 0\nChain of cells\ndescription\n10.0 0 " +
                     std::to_string(cells) + " 1 0 1 484.0\nII 35.0 0.0 2.5 0.8\n";
  for (int i = 1; i <= cells; ++i) {
    text += std::to_string(i) + " 000 " + std::to_string(i + 1) + " 000 3 78.0 85002.0 1\n" +
            "300 0.15 0.32 0.20 0.60 0.29 40\n2 1 0 0 0 0 2\n" +
            "SOIL 0.0012 0.0004 4.0 0.30\n0.050 0.025 0.250 0.025 3\nFERT 120.0 40.0 40 30\n" +
            "CHANNEL 3.0 0.0 0.0 0.5 0.0 0.0\n660 0.0 0.0 2.0 8.0\n0.035 2 20.0 10.0 15.0\n" +
            "0 0 0 0 0\n";
  }
  return text;
}

double cn_runoff(double cn, double rain) {
  const double s = 1000.0 / cn - 10.0;
  return std::pow(rain - 0.2 * s, 2) / (rain + 0.8 * s);
}

struct ClassProps {
  double gamma, diameter, fall, coefficient, silt_fraction;
};
constexpr ClassProps kClass[5] = {{162.37, 0.002, 0.00001, 0.006242, 0.05},
                                  {165.49, 0.01, 0.000263, 0.006053, 0.08},
                                  {112.41, 0.035, 0.00125, 0.012478, 0.50},
                                  {99.92, 0.5, 0.0542, 0.016631, 0.31},
                                  {165.49, 0.2, 0.0759, 0.006053, 0.06}};

// Pounds eroded from one cell: unit-plot erosion (shape 1, K 0.32, C 0.2,
// P 0.6) times the slope-length factor of a cell without upslope overland
// area, times the bare-soil runoff ratio.
double eroded_pounds() {
  const double s = kSlope / 100;
  const double slope_factor = (430 * s * s + 30 * s + 0.43) / 6.574;
  const double unit = kEi * 0.32 * slope_factor * 0.2 * 0.6;
  const double side = std::sqrt(kArea) * 208.8061;
  const double m = 0.3;  // slope between 1 and 3 percent
  const double length_factor = std::pow(side / 72.6, m);
  return unit * length_factor * cn_runoff(kBareCn, kRain) / kRain * kArea * 2000;
}

struct Outflow {
  double area = 0, runoff = 0, peak = 0, flow_length = 0;
  double sediment[5] = {};  // pounds by class
};

// One cell below `above` (nothing above for a headwater cell).
Outflow route(const Outflow& above) {
  Outflow out;
  const double q = cn_runoff(kCn, kRain);
  out.area = above.area + kArea;
  out.runoff = (q * kArea + above.runoff * above.area) / out.area;
  out.flow_length = above.flow_length + kChannelLength;
  const double a = out.area;
  out.peak = 8.484 * std::pow(a, 0.7) * std::pow(kChannelSlope / 100, 0.159) *
             std::pow(out.runoff, 0.824 * std::pow(a, 0.0166)) *
             std::pow(out.flow_length * out.flow_length / (a * 43560), -0.187);
  const double rf = kPeakFactor / 1290.6;
  auto time_to_peak = [](double runoff, double area, double flow) {
    return flow > 0.01 ? kPeakFactor * 3600 * runoff * area / (flow * 640) : 0.0;
  };
  const double tp =
      (time_to_peak(above.runoff, above.area, above.peak) + time_to_peak(out.runoff, a, out.peak)) /
      2;
  const double d = tp / rf, dt = tp / 3;
  const int n = static_cast<int>(std::ceil(3 / rf));
  const double z = kSideSlope / 100, s = kChannelSlope / 100, rim = std::sqrt(z * z + 1);
  const double eroded = eroded_pounds();
  for (int i = 1; i <= n; ++i) {
    const double mid = (2 * i - 1) * dt / 2;
    const double flow =
        i <= 3 ? out.peak * mid / tp : std::max(0.0, out.peak * (d - mid) / (d - tp));
    if (!(flow > 0)) continue;
    const double width = 2.05 * std::pow(z, -0.625) * std::pow(z * z + 1, 0.125) *
                         std::pow(flow * kManning / std::sqrt(s), 0.375);
    const double depth = z * width / 2;
    const double shear = 62.4 * std::pow(z, 0.375) / std::pow(2 * rim, 0.75) * std::pow(s, 0.8125) *
                         std::pow(kManning * flow / 1.49, 0.375);
    const double velocity = std::pow(1.49 / kManning, 0.75) * std::pow(z, 0.25) /
                            std::sqrt(2 * rim) * std::pow(s, 0.375) * std::pow(flow, 0.25);
    for (int k = 0; k < 5; ++k) {
      const ClassProps& p = kClass[k];
      const double theta = shear / ((p.gamma - 62.4) * p.diameter / 304.8);
      const double eta = std::min(0.322 * std::pow(theta, -1.6262), 1.0);
      const double capacity = shear * velocity * velocity * p.coefficient / p.fall * eta;
      const double q_in = (above.sediment[k] + eroded * p.silt_fraction) / d / width;
      double q_out = q_in;  // below capacity the class passes as it came
      if (q_in > capacity) {
        const double u = std::sqrt(s * depth * 32.2);
        const double x = 6 * p.fall / (0.4 * u);
        const double phi = k < 3 ? 1.0 : x / (1 - std::exp(-x));
        const double nd = phi * p.fall * kChannelLength / (flow / width);
        q_out = capacity + (q_in - capacity) * std::exp(-nd);
      }
      out.sediment[k] += q_out * width * dt;
    }
  }
  return out;
}

// Pounds per acre of soluble nitrogen (soil, fertilizer and rain) in the
// runoff of one cell.
double soil_nitrogen_per_acre() {
  const double p = kRain * 25.4, q = cn_runoff(kCn, kRain) * 25.4;
  const double phi = 1 - 1.3 / 2.65;  // silt
  const double t = phi * 10, e = p - t, infiltration = e - q;
  const double f = 0.00001 / phi;
  const double soluble = kPoreWaterN * 0.1 * phi + kNAvailability / 100 * kFertilizerN * 1.1206;
  const double rain = kRainN * p * 0.01;  // kg/ha
  const double kd = kNLeachExtraction / t, kr = kNRunoffExtraction / t;
  const double soil = (soluble * f - kRainN * 0.000001) *
                      (std::exp(-kd * infiltration) - std::exp(-kd * infiltration - kr * q)) / f;
  return (soil + rain * q / e) / 1.1206;
}

struct Initial {
  double runoff = 0, peak = 0, sediment = 0, soluble_n = 0;
};

Initial run_chain(int cells) {
  testing::ScratchDir dir;
  write_file("chain.dat", chain_watershed(cells));
  const std::string command = std::string(RILL_STORMCALC) + " chain.dat 0 > console.txt 2>&1";
  Initial got;
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << read_file("console.txt");
    return got;
  }
  const std::vector<std::string> lines = lines_of(read_file("chain.nps"));
  for (std::size_t n = 0; n + 3 < lines.size(); ++n) {
    if (lines[n] != "INITIAL") continue;
    const auto outlet = fields_of(lines[n + 2]), nutrients = fields_of(lines[n + 3]);
    if (outlet.size() != 9 || nutrients.size() != 8) break;
    got.runoff = std::stod(outlet[6]);
    got.peak = std::stod(outlet[7]);
    got.sediment = std::stod(outlet[8]);
    got.soluble_n = std::stod(nutrients[1]);
    return got;
  }
  ADD_FAILURE() << "no INITIAL section in chain.nps";
  return got;
}

// Printed with two decimals: the hand value rounds to within half a unit
// of the last digit, and single precision may move that by a hair.
void expect_printed(double printed, double exact, const char* what) {
  EXPECT_NEAR(printed, exact, 0.005 + 1e-4 * std::fabs(exact)) << what;
}

TEST(EndToEnd, OneCellOutletWorkedByHand) {
  const Outflow cell = route(Outflow{});
  double tons = 0;
  for (double pounds : cell.sediment) tons += pounds / 2000;
  const Initial got = run_chain(1);
  expect_printed(got.runoff, cn_runoff(kCn, kRain), "runoff depth");
  expect_printed(got.peak, cell.peak, "peak flow");
  expect_printed(got.sediment, tons, "sediment yield");
  expect_printed(got.soluble_n, soil_nitrogen_per_acre() * (1 - kDecayN / 100), "soluble N");
}

TEST(EndToEnd, TwoCellOutletWorkedByHand) {
  const Outflow outlet = route(route(Outflow{}));
  double tons = 0;
  for (double pounds : outlet.sediment) tons += pounds / 2000;
  const Initial got = run_chain(2);
  expect_printed(got.runoff, cn_runoff(kCn, kRain), "runoff depth");
  expect_printed(got.peak, outlet.peak, "peak flow");
  expect_printed(got.sediment, tons, "sediment yield");
  // Each cell's channel takes its share of what passes it.
  const double n = soil_nitrogen_per_acre() * kArea;
  const double decay = 1 - kDecayN / 100;
  expect_printed(got.soluble_n, (n * decay + n) * decay / (2 * kArea), "soluble N");
}

}  // namespace
}  // namespace stormcalc

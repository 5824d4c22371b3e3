// Where the engine's fixed formulas sit against the published methods they
// come from. Every engine value below is computed by the engine's own
// routines as built (Wsdtr55, slope_length_erosion, ChannelSection); only the
// published references are worked here.
//
//   methods_bench [CHANNEL_TABLE]
//
// 1. Unit peak discharge qu of each rainfall distribution against TR-55
//    (1986) Table F-1, over Ia/P 0.10 ... 0.50 and Tc 0.1 ... 10 h.
// 2. Concentration times below 0.1 h, which TR-55 evaluates at 0.1 h.
// 3. The slope-length exponent m against Agriculture Handbook 537.
// 4. The rectangular channel's flow depth (wide-channel form of Manning's
//    equation, hydraulic radius = depth) against Manning's equation on the full
//    rectangular section (hydraulic radius = area / wetted perimeter), over the
//    sections of CHANNEL_TABLE (default: examples/tables/channel.csv).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "erosion/upland_erosion.h"
#include "hydrology/increments.h"
#include "hydrology/peak_flow.h"
#include "run/constants.h"
#include "run/run.h"
#include "run/storage.h"
#include "tr55.h"

#ifndef RILL_SOURCE_DIR
#define RILL_SOURCE_DIR "."
#endif

namespace {

using stormcalc::StormType;

// ---------------------------------------------------------------------------
// The published relations: TR-55 (1986) Table F-1, in tools/reference/tr55.h.
struct Distribution {
  const char* name;
  const char* word;  // storm type word of the watershed input
  StormType type;
  const std::vector<tr55::UnitPeakRow>& rows;
};

const std::array<Distribution, 4>& table_f1() {
  static const std::array<Distribution, 4> table = {{
      {"I", "I", StormType::I, tr55::table_f1("I")},
      {"IA", "IA", StormType::IA, tr55::table_f1("IA")},
      {"II", "II", StormType::II, tr55::table_f1("II")},
      {"III", "III", StormType::III, tr55::table_f1("III")},
  }};
  return table;
}

constexpr double kMinTableTc = tr55::kMinTc;  // hours, TR-55's shortest concentration time
constexpr double kMaxTableTc = tr55::kMaxTc;

// Published qu (csm/in) at a ratio between the rows, the coefficients taken
// linearly between the two rows around it; Tc below 0.1 h is taken as 0.1 h.
double published_unit_peak(const Distribution& d, double ratio, double tc) {
  return tr55::unit_peak(d.word, ratio, tc);
}

// The engine's qu (csm/in) for a distribution, an Ia/P and a concentration
// time, by Wsdtr55 on a cell whose own path takes no time: an open-water cell
// of no channel length below a headwater cell, so that its Tc is the upstream
// time alone. Rainfall 2 in; the curve number is chosen to give the ratio.
double engine_unit_peak(const Distribution& d, double ratio, double tc) {
  stormcalc::Run run;
  stormcalc::create_cell_records(run, 2);
  run.watershed.storm_rainfall = 2.0f;
  run.watershed.hydrology_method = 0;
  run.watershed.geomorphic_channels = 0;
  std::strncpy(run.watershed.storm_type, d.word, sizeof run.watershed.storm_type - 1);
  stormcalc::COLLUMN_INFO& c = run.cell(2);
  c.col_number = 2;
  c.cell_area = 10.0f;
  c.area_not_terraced = 10.0f;
  c.overland_mannings = 0.09f;
  c.slope.ave_land_slope = 1.0f;
  c.soil.soil_id = 5;
  c.channel.channel_indicator = 0;
  c.channel.chan_width = 330.0f;
  c.channel.flow_depth = 0.5f;
  c.channel.chan_slope = 0.001f;
  c.channel.chan_mannings = 0.09f;
  c.source_cells.push_back(stormcalc::SOURCE_CELL{1});
  c.runoff.upstream_time_concentration = static_cast<float>(tc);
  const double rainfall = run.watershed.storm_rainfall;
  const double area = 100.0;
  const double cn = 200.0 / (ratio * rainfall + 2.0);  // Ia = 200 / CN - 2 = ratio x P
  return stormcalc::Wsdtr55(run, 2, 0.0f, static_cast<float>(area), cn * area,
                            static_cast<float>(area))
      .unit_peak;
}

double percent(double value, double reference) {
  return 100.0 * (value / reference - 1.0);
}

struct Extremes {
  double low = 1e300, high = -1e300;
  double low_ratio = 0, low_tc = 0, high_ratio = 0, high_tc = 0;
  void add(double v, double ratio, double tc) {
    if (v < low) low = v, low_ratio = ratio, low_tc = tc;
    if (v > high) high = v, high_ratio = ratio, high_tc = tc;
  }
};

// Concentration times 0.1 ... 10 h, 20 to a decade.
std::vector<double> table_tcs() {
  std::vector<double> tcs;
  for (int k = -20; k <= 20; ++k) tcs.push_back(std::pow(10.0, k / 20.0));
  return tcs;
}

void unit_peak_against_table() {
  std::printf("1. Unit peak discharge qu against TR-55 Table F-1, Tc %.1f ... %.0f h\n",
              kMinTableTc, kMaxTableTc);
  std::printf("   (engine - published) / published, %%; [Ia/P, Tc h] of each extreme\n");
  std::printf("   %-4s %-34s %s\n", "type", "at the table's Ia/P rows",
              "Ia/P 0.10 ... 0.50 by 0.01 (coefficients linear between rows)");
  const std::vector<double> tcs = table_tcs();
  for (const Distribution& d : table_f1()) {
    Extremes rows, dense;
    for (const tr55::UnitPeakRow& row : d.rows) {
      for (double tc : tcs) {
        rows.add(percent(engine_unit_peak(d, row.ratio, tc), published_unit_peak(d, row.ratio, tc)),
                 row.ratio, tc);
      }
    }
    for (int k = 10; k <= 50; ++k) {
      const double ratio = k / 100.0;
      for (double tc : tcs) {
        dense.add(percent(engine_unit_peak(d, ratio, tc), published_unit_peak(d, ratio, tc)), ratio,
                  tc);
      }
    }
    char left[64];
    std::snprintf(left, sizeof left, "%+6.1f [%.2f %5.2f] to %+5.1f [%.2f %5.2f]", rows.low,
                  rows.low_ratio, rows.low_tc, rows.high, rows.high_ratio, rows.high_tc);
    std::printf("   %-4s %-34s %+6.1f [%.2f %5.2f] to %+5.1f [%.2f %5.2f]\n", d.name, left,
                dense.low, dense.low_ratio, dense.low_tc, dense.high, dense.high_ratio,
                dense.high_tc);
  }
  std::printf("\n");
}

// Smallest and largest departure over the Ia/P rows of a distribution at a
// concentration time below 0.1 h, against a reference qu at that time.
template <class Reference>
Extremes short_tc_departures(const Distribution& d, double tc, Reference reference) {
  Extremes e;
  for (const tr55::UnitPeakRow& row : d.rows) {
    e.add(percent(engine_unit_peak(d, row.ratio, tc), reference(row.ratio, tc)), row.ratio, tc);
  }
  return e;
}

void short_concentration_times() {
  const double tcs[] = {0.05, 0.02, 0.01};
  auto print_rows = [&](auto reference_of) {
    for (const Distribution& d : table_f1()) {
      std::printf("   %-4s", d.name);
      for (double tc : tcs) {
        const Extremes e = short_tc_departures(d, tc, reference_of(d));
        std::printf("  %+6.1f [%.2f] to %+6.1f [%.2f]", e.low, e.low_ratio, e.high, e.high_ratio);
      }
      std::printf("\n");
    }
  };
  std::printf("2. Tc below %.1f h, which TR-55 takes as %.1f h: engine qu at Tc against\n",
              kMinTableTc, kMinTableTc);
  std::printf("   the engine's own qu at %.1f h, %%; smallest and largest over the Ia/P rows\n",
              kMinTableTc);
  std::printf("   %-4s", "type");
  for (double tc : tcs) {
    char head[32];
    std::snprintf(head, sizeof head, "Tc %.2f h", tc);
    std::printf("  %-30s", head);
  }
  std::printf("\n");
  print_rows([](const Distribution& d) {
    return [&d](double ratio, double) { return engine_unit_peak(d, ratio, kMinTableTc); };
  });
  std::printf("   the same against the published qu at %.1f h (the departures of 1 included):\n",
              kMinTableTc);
  print_rows([](const Distribution& d) {
    return [&d](double ratio, double tc) { return published_unit_peak(d, ratio, tc); };
  });
  std::printf("\n");
}

// Agriculture Handbook 537 (Wischmeier and Smith 1978), p. 14: m = 0.5 if the
// slope is 5 percent or more, 0.4 on slopes of 3.5 to 4.5 percent, 0.3 on
// slopes of 1 to 3 percent and 0.2 on uniform gradients of less than 1
// percent. Between 3 and 3.5 and between 4.5 and 5 percent it gives none
// (returned as a negative number).
double handbook_exponent(double slope) {
  if (slope >= 5.0) return 0.5;
  if (slope >= 3.5 && slope <= 4.5) return 0.4;
  if (slope >= 1.0 && slope <= 3.0) return 0.3;
  if (slope < 1.0) return 0.2;
  return -1.0;
}

// The engine's cell erosion for unit-plot erosion 1 t/ac: the slope-length
// factor alone (runoff uniform, so Kinnell's weighted lengths are the plain
// ones and the bare-soil ratio is a constant 0.5).
double engine_erosion(double slope, double cell_area, double upslope_area, int direction) {
  stormcalc::SlopeLengthInput in;
  in.unit_erosion = 1.0;
  in.land_slope = slope;
  in.cell_area = cell_area;
  in.flow_direction = direction;
  in.upslope_area = upslope_area;
  in.upslope_runoff = upslope_area;
  in.upslope_bare_runoff = upslope_area;
  in.runoff = 1.0;
  in.bare_runoff = 1.0;
  in.rainfall = 2.0;
  in.erosion_method = stormcalc::kErosionMethod;
  return stormcalc::slope_length_erosion(in).erosion;
}

void slope_length_exponent() {
  std::printf("3. Slope-length exponent m against Agriculture Handbook 537\n");
  std::printf("   slope %%   ");
  const double slopes[] = {0.99, 1.0, 2.99, 3.0, 3.25, 3.5, 4.5, 4.75, 4.99, 5.0};
  for (double s : slopes) std::printf("%6.2f", s);
  std::printf("\n   engine    ");
  for (double s : slopes) std::printf("%6.1f", stormcalc::slope_length_exponent(s));
  std::printf("\n   handbook  ");
  for (double s : slopes) {
    const double m = handbook_exponent(s);
    if (m < 0) {
      std::printf("%6s", "-");
    } else {
      std::printf("%6.1f", m);
    }
  }
  std::printf("\n   (- : the handbook gives no value)\n");
  // At exactly 3 % the handbook's m = 0.3 is the engine's own just below 3 %,
  // where the engine's L depends on the slope through m alone.
  std::printf(
      "   cell erosion (its L factor) at 3.00 %% (m 0.4) against 2.9999 %% (m 0.3), %%,\n"
      "   by cell area and the overland area arriving from above:\n");
  std::printf("   %-8s %-14s %-14s %-14s %s\n", "cell ac", "none above", "1 cell above",
              "4 cells above", "none, diagonal");
  for (double area : {1.0, 2.5, 10.0, 40.0}) {
    std::printf("   %-8.1f", area);
    for (double cells_above : {0.0, 1.0, 4.0}) {
      const double a_in = cells_above * area;
      std::printf(" %+-14.1f", percent(engine_erosion(3.0, area, a_in, 1),
                                       engine_erosion(2.9999, area, a_in, 1)));
    }
    std::printf(" %+.1f\n",
                percent(engine_erosion(3.0, area, 0, 2), engine_erosion(2.9999, area, 0, 2)));
  }
  std::printf("\n");
}

struct ChannelRow {
  int order = 0;
  double width = 0, depth = 0, mannings = 0;  // ft, ft, -
};

// The order, width, depth and mannings columns of the channel table.
std::vector<ChannelRow> read_channel_table(const std::string& path) {
  std::vector<ChannelRow> rows;
  std::ifstream in(path);
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      header = false;
      continue;
    }
    std::istringstream fields(line);
    ChannelRow r;
    char comma = 0;
    if (fields >> r.order >> comma >> r.width >> comma >> r.depth >> comma >> r.mannings) {
      rows.push_back(r);
    }
  }
  return rows;
}

// Manning's equation on the full rectangular section: flow (cfs) at depth d.
double full_section_flow(double width, double depth, double n, double slope) {
  const double area = width * depth;
  const double radius = area / (width + 2.0 * depth);
  return stormcalc::kManningConstant / n * area * std::pow(radius, 2.0 / 3.0) * std::sqrt(slope);
}

// Depth (ft) at which the full section carries q, by bisection.
double full_section_depth(double q, double width, double n, double slope) {
  double lo = 0, hi = 1;
  while (full_section_flow(width, hi, n, slope) < q) hi *= 2;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (full_section_flow(width, mid, n, slope) < q ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// The engine's outflow depth for q (cfs) in a TR-55 channel cell.
double engine_depth(double q, double width, double n, double slope_percent) {
  stormcalc::Run run;
  stormcalc::create_cell_records(run, 1);
  run.watershed.hydrology_method = 0;
  stormcalc::COLLUMN_INFO& c = run.cell(1);
  c.cell_area = 10.0f;
  c.soil.soil_id = 2;
  c.channel.channel_indicator = 2;
  c.channel.chan_width = static_cast<float>(width);
  c.channel.chan_mannings = static_cast<float>(n);
  c.channel.chan_slope = static_cast<float>(slope_percent);
  return stormcalc::ChannelSection(run, 1).at(0.0, q, false).depth_out;
}

void channel_depth(const std::string& table) {
  const std::vector<ChannelRow> rows = read_channel_table(table);
  std::printf("4. Rectangular channel depth: engine (hydraulic radius = depth) against\n");
  std::printf("   Manning's equation on the full section (radius = area / wetted perimeter)\n");
  std::printf("   sections of %s, slopes 0.1 ... 5 %%\n", table.c_str());
  if (rows.empty()) {
    std::printf("   no sections read\n");
    return;
  }
  std::printf("   engine depth against the full section's, %%, where that is the bank depth,\n");
  std::printf("   twice and four times it\n");
  std::printf("   %-5s %-6s %-5s %-6s %-13s %-8s %-8s %s\n", "order", "width", "bank", "n",
              "bankfull cfs", "at bank", "at 2x", "at 4x");
  std::printf("   %-5s %-6s %-5s %-6s %-13s\n", "", "ft", "ft", "", "at 1 % slope");
  double low = 1e300, high = -1e300;  // over flows up to bankfull, every slope
  for (const ChannelRow& r : rows) {
    std::array<double, 3> at_depth{};
    for (double slope : {0.1, 0.5, 1.0, 2.0, 5.0}) {
      const double s = slope / 100.0;
      const double bankfull = full_section_flow(r.width, r.depth, r.mannings, s);
      for (int k = 1; k <= 100; ++k) {
        const double q = bankfull * k / 100.0;
        const double v = percent(engine_depth(q, r.width, r.mannings, slope),
                                 full_section_depth(q, r.width, r.mannings, s));
        low = std::min(low, v);
        high = std::max(high, v);
      }
      if (slope == 1.0) {
        for (int j = 0; j < 3; ++j) {
          const double d = r.depth * (1 << j);
          const double q = full_section_flow(r.width, d, r.mannings, s);
          at_depth[j] = percent(engine_depth(q, r.width, r.mannings, slope), d);
        }
      }
    }
    std::printf("   %-5d %-6.1f %-5.1f %-6.3f %-13.1f %+-8.1f %+-8.1f %+.1f\n", r.order, r.width,
                r.depth, r.mannings, full_section_flow(r.width, r.depth, r.mannings, 0.01),
                at_depth[0], at_depth[1], at_depth[2]);
  }
  std::printf("   flows 1 ... 100 %% of bankfull, every section and slope: %+.1f to %+.1f %%\n",
              low, high);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string table =
      argc > 1 ? argv[1] : std::string(RILL_SOURCE_DIR) + "/examples/tables/channel.csv";
  unit_peak_against_table();
  short_concentration_times();
  slope_length_exponent();
  channel_depth(table);
  return 0;
}

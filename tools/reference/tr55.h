#pragma once
// Published TR-55 relations, for checking what the model gives against the
// hand method a hydrologist would apply: the runoff equation, the unit peak
// discharge of the graphical peak method and the NEH lag formula. Source:
// USDA Soil Conservation Service (1986), Urban Hydrology for Small
// Watersheds, Technical Release 55, 2nd ed.: equations 2-1 to 2-4 and 4-1,
// Appendix F Table F-1; the lag formula of NEH-4 chapter 15 (L = 0.6 Tc).

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace tr55 {

// Coefficients of log10(qu) = C0 + C1 log10(Tc) + C2 (log10(Tc))^2, qu in
// csm/in and Tc in hours, for one Ia/P row of Table F-1.
struct UnitPeakRow {
  double ratio, c0, c1, c2;
};

// The rows of Table F-1 for a rainfall distribution "I", "IA", "II" or
// "III"; empty for any other.
inline const std::vector<UnitPeakRow>& table_f1(std::string_view type) {
  static const std::vector<UnitPeakRow> kI = {
      {0.10, 2.30550, -0.51429, -0.11750}, {0.20, 2.23537, -0.50387, -0.08929},
      {0.25, 2.18219, -0.48488, -0.06589}, {0.30, 2.10624, -0.45695, -0.02835},
      {0.35, 2.00303, -0.40769, 0.01983},  {0.40, 1.87733, -0.32274, 0.05754},
      {0.45, 1.76312, -0.15644, 0.00453},  {0.50, 1.67889, -0.06930, 0.0}};
  static const std::vector<UnitPeakRow> kIA = {{0.10, 2.03250, -0.31583, -0.13748},
                                               {0.20, 1.91978, -0.28215, -0.07020},
                                               {0.25, 1.83842, -0.25543, -0.02597},
                                               {0.30, 1.72657, -0.19826, 0.02633},
                                               {0.50, 1.63417, -0.09100, 0.0}};
  static const std::vector<UnitPeakRow> kII = {
      {0.10, 2.55323, -0.61512, -0.16403}, {0.30, 2.46532, -0.62257, -0.11657},
      {0.35, 2.41896, -0.61594, -0.08820}, {0.40, 2.36409, -0.59857, -0.05621},
      {0.45, 2.29238, -0.57005, -0.02281}, {0.50, 2.20282, -0.51599, -0.01259}};
  static const std::vector<UnitPeakRow> kIII = {
      {0.10, 2.47317, -0.51848, -0.17083}, {0.30, 2.39628, -0.51202, -0.13245},
      {0.35, 2.35477, -0.49735, -0.11985}, {0.40, 2.30726, -0.46541, -0.11094},
      {0.45, 2.24876, -0.41314, -0.11508}, {0.50, 2.17772, -0.36803, -0.09525}};
  static const std::vector<UnitPeakRow> kNone;
  if (type == "I") return kI;
  if (type == "IA") return kIA;
  if (type == "II") return kII;
  if (type == "III") return kIII;
  return kNone;
}

inline constexpr double kMinTc = 0.1;   // h: TR-55 reads a shorter Tc at 0.1 h
inline constexpr double kMaxTc = 10.0;  // h: the table's longest

// Unit peak discharge, csm/in, of Table F-1; between rows the coefficients
// are taken linearly, outside them the nearest row stands.
inline double unit_peak(std::string_view type, double ia_over_p, double tc_h) {
  const std::vector<UnitPeakRow>& rows = table_f1(type);
  if (rows.empty()) return 0;
  const double ratio = std::clamp(ia_over_p, rows.front().ratio, rows.back().ratio);
  size_t hi = 1;
  while (hi + 1 < rows.size() && rows[hi].ratio < ratio) ++hi;
  const UnitPeakRow& a = rows[hi - 1];
  const UnitPeakRow& b = rows[hi];
  const double f = (ratio - a.ratio) / (b.ratio - a.ratio);
  const double c0 = a.c0 + f * (b.c0 - a.c0), c1 = a.c1 + f * (b.c1 - a.c1);
  const double c2 = a.c2 + f * (b.c2 - a.c2);
  const double x = std::log10(std::clamp(tc_h, kMinTc, kMaxTc));
  return std::pow(10.0, c0 + c1 * x + c2 * x * x);
}

// Potential maximum retention S, inches, of a curve number.
inline double retention_in(double cn) {
  return 1000.0 / cn - 10.0;
}

// Runoff depth, inches, of rainfall P inches on curve number cn (Ia = 0.2 S).
inline double runoff_in(double p_in, double cn) {
  const double s = retention_in(cn), ia = 0.2 * s;
  return p_in > ia ? (p_in - ia) * (p_in - ia) / (p_in + 0.8 * s) : 0.0;
}

// Concentration time, hours, from the NEH lag formula: lag = l^0.8 (S + 1)^0.7
// / (1900 Y^0.5) with l the hydraulic length in feet and Y the average land
// slope in percent, and Tc = lag / 0.6.
inline double neh_lag_tc_h(double length_ft, double cn, double slope_pct) {
  const double lag = std::pow(length_ft, 0.8) * std::pow(retention_in(cn) + 1, 0.7) /
                     (1900 * std::sqrt(slope_pct));
  return lag / 0.6;
}

// Graphical peak discharge, cfs: qp = qu Am Q Fp with no ponds (Fp = 1).
inline double graphical_peak_cfs(std::string_view type, double area_acres, double p_in, double cn,
                                 double tc_h) {
  const double ia = 0.2 * retention_in(cn);
  return unit_peak(type, ia / p_in, tc_h) * area_acres / 640.0 * runoff_in(p_in, cn);
}

}  // namespace tr55

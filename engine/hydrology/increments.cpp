#include "hydrology/increments.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "hydrology/channel_geometry.h"
#include "hydrology/peak_flow.h"
#include "run/binary_files.h"
#include "run/constants.h"
#include "run/receiving_cell.h"
#include "run/record_layouts.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {

namespace hyr = layout::routed_hydrology;
namespace psrc = layout::point_source;
namespace pinc = layout::impoundment_increment;

// Inflow below this (cfs) gives the top of the cell no time to peak.
constexpr double kMinTopFlow = 0.01;
// Increments on the rising limb of the triangle: the peak falls at 3 dt.
constexpr int kRisingIncrements = 3;

double as_double(float v) {
  return static_cast<double>(v);
}

// Time (s) for `runoff` inches over `area` acres to arrive at peak `flow`
// under the triangular hydrograph's peak rate factor.
double time_to_peak(const Run& run, double runoff, double area, double flow) {
  return run.watershed.k_triangle * kSecondsPerHour * runoff * area / (flow * kAcresPerSqMile);
}

// Whole increments of `dt` covering `span`, bounded by kMaxIncrements.
int increments_for(double span, double dt) {
  if (!(span > 0) || !(dt > 0)) return 0;
  const double n = std::ceil(span / dt);
  return n > kMaxIncrements ? kMaxIncrements + 1 : static_cast<int>(n);
}

// The peak flow at the bottom of the cell (Part of the hydrology: the
// engine's empirical equation or TR-55).
float bottom_peak(Run& run, int cell, const CellHydrograph& h) {
  if (!(h.runoff_out > 0)) return 0;
  COLLUMN_INFO& c = run.cell(cell);
  const ROUTING_INFO& r = c.routing;
  if (run.watershed.hydrology_method != 1) {
    return Wsdtr55(run, cell, c.channel.chan_length, r.drainage_area, r.cn_area, h.area_below)
        .peak_flow;
  }
  // A path of no length (a headwater water cell, or a cell without a channel
  // in a geomorphic run, whose channel length is 0) would make the length
  // factor unbounded: its water still crosses the cell, so it is given the
  // side of the cell as its flow length and the cell's own channel slope.
  float length = r.flow_length;
  float slope = r.flow_length_d > 0 ? static_cast<float>(r.slope_length_sum / r.flow_length_d)
                                    : c.channel.chan_slope;
  if (!(length > 0)) {
    length = static_cast<float>(std::sqrt(static_cast<double>(c.cell_area) * kSqFtPerAcre));
    slope = c.channel.chan_slope;
  }
  return HYDRO_PEAK_FLOW(run, cell, h.area_below, slope, h.runoff_out, length).peak_flow;
}

void say_bounded(Run& run, int cell, const char* what, double dt) {
  run.trace.print(
      "\nCell %d: %s needs more than %d increments of %f seconds; it is worked with %d\n",
      run.cell(cell).col_number, what, kMaxIncrements, dt, kMaxIncrements);
}

// A cell without runoff has no hydrograph (Tp = 0): no increments at all.
bool has_triangle(const CellHydrograph& h) {
  return h.tp > 0 && h.dt > 0;
}

// Start from a clean hydrograph but keep the arrays' storage.
void start_afresh(CellHydrograph& h) {
  std::vector<int> ponds = std::move(h.pond_increments);
  std::vector<double> remaining = std::move(h.pond_remaining);
  std::vector<float> top = std::move(h.top), bottom = std::move(h.bottom);
  h = CellHydrograph{};
  ponds.clear();
  remaining.clear();
  h.pond_increments = std::move(ponds);
  h.pond_remaining = std::move(remaining);
  h.top = std::move(top);
  h.bottom = std::move(bottom);
}

// Steps 1-3: what arrives at the top of the cell, its time to peak, the
// area below and the runoff over it.
void top_of_cell(const Run& run, const COLLUMN_INFO& c, CellHydrograph& h) {
  const ROUTING_INFO& r = c.routing;
  h.area_above = static_cast<float>(r.drainage_area - c.cell_area);
  h.runoff_above =
      h.area_above > 0 ? static_cast<float>(r.volume_in / kCuFtPerAcreInch / h.area_above) : 0.0f;
  if (r.peak_in > kMinTopFlow) {
    h.tp_top = static_cast<float>(time_to_peak(run, h.runoff_above, h.area_above, r.peak_in));
  }
  h.area_below = h.area_above + c.area_not_terraced;
  // Ponds covering the whole of a headwater cell leave no area below: all
  // its water leaves through the ponds.
  if (h.area_below > 0) {
    h.runoff_out = static_cast<float>((static_cast<double>(c.runoff.runoff) * c.area_not_terraced +
                                       static_cast<double>(h.runoff_above) * h.area_above) /
                                      h.area_below);
  }
}

void trace_top_of_cell(const Run& run, int cell, const CellHydrograph& h) {
  const Trace& t = run.trace;
  const ROUTING_INFO& r = run.cell(cell).routing;
  if (t.b(1)) {
    t.print("****\n");
    t.print("1.0 CALCULATE TOP OF CELL VALUES...Col %d:\n", cell);
    t.print("Drainage Area Above= %f (acres)  Runoff Volume Above = %f (cu. ft.)\n\n",
            as_double(h.area_above), as_double(h.runoff_above));
  }
  if (t.b(4)) {
    t.print("****\n");
    t.print("2.0 CALCUATE TIME TO PEAK AT TOP OF CELL...Col %d:\n", cell);
    t.print("INPUTS: K Triangle=%f  Runoff Volume Top=%f (cu. ft.)\n",
            as_double(run.watershed.k_triangle), as_double(h.runoff_above));
    t.print("        Runoff Flow Top=%f (cfs) Drainage Area Above=%f (acres)\n",
            as_double(r.peak_in), as_double(h.area_above));
    t.print("OUTPUTS: Time to Peak Top=%f (sec) Error Code=%d \n\n", as_double(h.tp_top), 0);
  }
  if (t.b(1)) {
    t.print("****\n");
    t.print("3.0 CALCULATE DRAINAGE AREA\n");
    t.print("OUTPUTS: Drainage Area Below %f(acres)\n\n", as_double(h.area_below));
  }
  if (t.b(4)) {
    t.print("LENGTH CALCULATION FOR FLOW PATH\n");
    t.print("Flow Length= %f\n", as_double(r.flow_length));
  }
}

// The peak at the bottom, the flow depth it gives a triangular channel, the
// water of upstream point sources, the flow below and its time to peak.
void bottom_of_cell(Run& run, int cell, CellHydrograph& h) {
  COLLUMN_INFO& c = run.cell(cell);
  ROUTING_INFO& r = c.routing;
  h.peak_flow = bottom_peak(run, cell, h);
  if (run.watershed.hydrology_method == 1 && c.channel.channel_indicator != 0) {
    c.channel.flow_depth = static_cast<float>(triangular_flow_depth(run, cell, h.peak_flow));
  }
  h.runoff_cell = h.runoff_out;
  h.arriving_point_flow = r.point_flow;
  h.arriving_point_volume = static_cast<float>(r.point_volume);
  if (h.area_below > 0) {
    h.runoff_out =
        static_cast<float>(h.runoff_out + r.point_volume / kCuFtPerAcreInch / h.area_below);
  }
  h.flow_below = h.peak_flow + r.point_flow;
  h.peak_flow_below = h.flow_below;
  r.peak_out = h.passes ? h.flow_below : 0.0f;
  // The depth before the point water: the arriving volume already holds the
  // water of upstream point sources, and the flow below holds their flow.
  if (h.flow_below > 0) {
    h.tp_bottom = static_cast<float>(time_to_peak(run, h.runoff_cell, h.area_below, h.flow_below));
  }
}

// The triangle's time to peak, duration and increment; a water cell fed from
// upstream keeps the duration of what arrives, and its flow below is its
// volume spread over that duration.
void hydrograph_timing(Run& run, int cell, CellHydrograph& h) {
  COLLUMN_INFO& c = run.cell(cell);
  CHANNEL_INFO& ch = c.channel;
  const WATERSHED_INFO& ws = run.watershed;
  const bool water = is_water_cell(run, cell);
  h.tp = (h.tp_top + h.tp_bottom) * 0.5f;
  h.duration = h.tp / ws.rising_fraction;
  if (water && !c.source_cells.empty()) {
    h.duration = ch.upstream_duration;
    h.tp = h.duration * ws.rising_fraction;
  }
  ch.duration = h.duration;
  if (water) {
    // As for the time to peak, the point flow is added once, explicitly.
    const double volume_flow =
        h.duration > 0 ? h.runoff_cell / kInchesPerFoot * kSqFtPerAcre * h.area_below / h.duration
                       : 0.0;
    h.flow_below = static_cast<float>(volume_flow + c.routing.point_flow);
    c.routing.peak_out = h.flow_below;
  }
  ch.default_depth_flag = ws.hydrology_method == 1
                              ? static_cast<float>(triangular_flow_depth(run, cell, h.flow_below))
                              : ch.chan_depth;
  h.dt = h.tp / 3.0f;
}

void trace_bottom_of_cell(const Trace& t, const CellHydrograph& h) {
  t.print("runoff Below %f\n", as_double(h.runoff_out));
  t.print("7. flow rate below = %f\n", as_double(h.peak_flow_below));
  t.print("8. time to peak out %f\n", as_double(h.tp_bottom));
  t.print("9. Duration = %f\n", as_double(h.duration));
  t.print("10. Increment Duration = %f\n", as_double(h.dt));
}

// Running sums of the cell's point sources, each discharging over the
// hydrograph's duration; those entering at the top count at both ends.
struct PointWater {
  float top_flow = 0, top_volume = 0, bottom_flow = 0, bottom_volume = 0;
  // Adds `ps`; gives its volume (ft3).
  float add(const NONFEEDLOT_INFO& ps, float duration) {
    const float volume = ps.discharge * duration;
    bottom_flow += ps.discharge;
    bottom_volume += volume;
    if (ps.top_entry != 0) {
      top_flow += ps.discharge;
      top_volume += volume;
    }
    return volume;
  }
};

void add_point_sources(COLLUMN_INFO& c, CellHydrograph& h) {
  PointWater sums;
  for (const NONFEEDLOT_INFO& ps : c.point_sources) sums.add(ps, h.duration);
  h.top_point_flow = sums.top_flow;
  h.top_point_volume = sums.top_volume;
  h.bottom_point_flow = sums.bottom_flow;
  h.bottom_point_volume = sums.bottom_volume;
  c.routing.point_volume += h.bottom_point_volume;
  c.routing.point_flow += h.bottom_point_flow;
}

// The routed hydrology file: the cell's head, then one record per point
// source with the running sums after it.
void record_point_sources(Run& run, const COLLUMN_INFO& c, float duration) {
  append_routed_cell_head(run, c.impoundment_count);
  PointWater sums;
  for (const NONFEEDLOT_INFO& ps : c.point_sources) {
    const float volume = sums.add(ps, duration);
    auto& rec = run.binary.point_source;
    rec.put_int(psrc::kTopEntry, ps.top_entry);
    rec.put_real(psrc::kDischarge, ps.discharge);
    rec.put_real(psrc::kDischargeVolume, volume);
    rec.put_real(psrc::kTopFlowSum, sums.top_flow);
    rec.put_real(psrc::kBottomFlowSum, sums.bottom_flow);
    rec.put_real(psrc::kTopVolumeSum, sums.top_volume);
    rec.put_real(psrc::kBottomVolumeSum, sums.bottom_volume);
    rec.put_real(psrc::kZero, 0);
    append_point_source(run);
  }
}

// The increments of each pond's release and of the cell's own triangle,
// each bounded by kMaxIncrements (and said so).
void count_increments(Run& run, int cell, CellHydrograph& h) {
  COLLUMN_INFO& c = run.cell(cell);
  const bool hydrograph = has_triangle(h);
  bool bounded = false;
  for (IMPOUNDMENT_INFO& pond : c.impoundments) {
    pond.pond_duration = pond.pond_volume > 0 && pond.pond_peak_flow > 0
                             ? pond.pond_volume / pond.pond_peak_flow
                             : 0;
    int n = hydrograph ? increments_for(pond.pond_duration, h.dt) : 0;
    if (n > kMaxIncrements) {
      n = kMaxIncrements;
      bounded = true;
    }
    h.pond_increments.push_back(n);
    h.max_inc = std::max(h.max_inc, n);
    if (h.passes) c.routing.peak_out += pond.pond_peak_flow;
  }
  if (bounded) say_bounded(run, cell, "the release of its impoundments", h.dt);
  if (hydrograph) {
    const double n = std::ceil(3.0 / run.watershed.rising_fraction);
    h.own_increments = n > kMaxIncrements ? kMaxIncrements : static_cast<int>(n);
    if (n > kMaxIncrements) say_bounded(run, cell, "its hydrograph", h.dt);
  }
  h.max_inc = std::max(h.max_inc, h.own_increments);
}

// The flows of the cell's own triangle at the top and the bottom, each with
// its point water; a cell without a receiving cell passes nothing on.
void triangle_increments(Run& run, int cell, CellHydrograph& h) {
  const std::size_t slots = static_cast<std::size_t>(h.max_inc) + 1;
  try {
    h.top.assign(slots, 0.0f);
  } catch (const std::bad_alloc&) {
    stop_with_message(run, "Error in Calloc [CELLCALC #617]\n");
  }
  try {
    h.bottom.assign(slots, 0.0f);
  } catch (const std::bad_alloc&) {
    stop_with_message(run, format_text("Error in Calloc [CELLCALC #623] col %d...\n", cell));
  }
  const double peak_in = run.cell(cell).routing.peak_in;
  for (int i = 1; i <= h.own_increments; ++i) {
    auto at_middle = [&](double q) {
      return triangle_increment_flow(i, h.own_increments, q, h.tp, h.duration, h.dt);
    };
    float& top = h.top[static_cast<std::size_t>(i)];
    float& bottom = h.bottom[static_cast<std::size_t>(i)];
    const auto top_before = static_cast<float>(at_middle(peak_in));
    const auto bottom_before = static_cast<float>(at_middle(h.flow_below));
    top = top_before + h.top_point_flow;
    bottom = bottom_before + h.bottom_point_flow;
    if (!h.passes) bottom = 0;
    if (i <= hyr::kRecordedIncrements) {
      h.recorded[static_cast<std::size_t>(i)] = {top_before, bottom_before, top, bottom};
    }
  }
}

// The increments the routed hydrology record keeps. Without a hydrograph
// every one carries no flow (not the flows of the cell recorded before);
// with one, those past its own increments are left as they were.
void record_increments(Run& run, const CellHydrograph& h) {
  const bool hydrograph = has_triangle(h);
  const int recorded =
      hydrograph ? std::min(h.own_increments, hyr::kRecordedIncrements) : hyr::kRecordedIncrements;
  auto& rec = run.binary.routed_hydrology;
  for (int i = 1; i <= recorded; ++i) {
    const CellHydrograph::IncrementFlows& f = h.recorded[static_cast<std::size_t>(i)];
    rec.put_real(hyr::top_before_points(i), f.top_before);
    rec.put_real(hyr::bottom_before_points(i), f.bottom_before);
    rec.put_real(hyr::top_after_points(i), f.top);
    rec.put_real(hyr::bottom_after_points(i), f.bottom);
  }
}

void list_increments(std::FILE* hyd, int cell, const CellHydrograph& h) {
  for (int i = 1; i <= h.own_increments; ++i) {
    const auto iu = static_cast<std::size_t>(i);
    std::fprintf(hyd, "%d      %d             %f          %f         %f\n", cell, i,
                 as_double(h.top[iu]), as_double(h.bottom[iu]), static_cast<double>(h.dt));
  }
}

// Each pond's release joins the flows at the bottom.
void release_ponds(const COLLUMN_INFO& c, CellHydrograph& h) {
  for (std::size_t k = 0; k < c.impoundments.size(); ++k) {
    h.pond_remaining.push_back(
        add_pond_outflow(h.bottom, c.impoundments[k], h.pond_increments[k], h.dt, h.passes));
  }
}

void list_ponds(std::FILE* imp, int cell, const COLLUMN_INFO& c, const CellHydrograph& h) {
  for (std::size_t k = 0; k < c.impoundments.size(); ++k) {
    const IMPOUNDMENT_INFO& pond = c.impoundments[k];
    std::fprintf(imp, "%d         %zu           %d        %f          %f     %f\n", cell, k + 1,
                 h.pond_increments[k], as_double(pond.pond_peak_flow), static_cast<double>(h.dt),
                 as_double(pond.pond_duration));
  }
}

void record_ponds(Run& run, const COLLUMN_INFO& c, const CellHydrograph& h) {
  for (std::size_t k = 0; k < c.impoundments.size(); ++k) {
    const IMPOUNDMENT_INFO& pond = c.impoundments[k];
    auto& rec = run.binary.impoundment_increment;
    rec.put_real(pinc::kVolume, pond.pond_volume);
    rec.put_real(pinc::kPeakDischarge, pond.pond_peak_flow);
    rec.put_real(pinc::kDuration, pond.pond_duration);
    rec.put_int(pinc::kIncrements, h.pond_increments[k]);
    rec.put_int(pinc::kReceivingPosition, c.rec_cell_position);
    rec.put_real(pinc::kRemainingVolume, static_cast<float>(h.pond_remaining[k]));
    rec.put_real(pinc::kZero, 0);
    append_impoundment_increment(run);
  }
}

// The routed hydrology record takes the values of the cell's hydrology
// steps once the hydrograph is built (the increments as they are made).
void record_hydrograph(Run& run, int cell, const CellHydrograph& h) {
  const COLLUMN_INFO& c = run.cell(cell);
  const ROUTING_INFO& r = c.routing;
  const CHANNEL_INFO& ch = c.channel;
  const WATERSHED_INFO& ws = run.watershed;
  auto& rec = run.binary.routed_hydrology;
  rec.put_int(hyr::kCellPosition, cell);
  rec.put_real(hyr::kAreaAbove, h.area_above);
  rec.put_real(hyr::kDrainageArea, r.drainage_area);
  rec.put_real(hyr::kCellArea, c.cell_area);
  rec.put_real(hyr::kRunoffAbove, h.runoff_above);
  rec.put_real(hyr::kVolumeIn, static_cast<float>(r.volume_in));
  rec.put_real(hyr::kTimeToPeakTop, h.tp_top);
  rec.put_real(hyr::kKTriangle, ws.k_triangle);
  rec.put_real(hyr::kPeakIn, r.peak_in);
  rec.put_real(hyr::kAreaBelow, h.area_below);
  rec.put_real(hyr::kAreaNotTerraced, c.area_not_terraced);
  rec.put_real(hyr::kRunoffOutStep4, h.runoff_cell);
  rec.put_real(hyr::kCellRunoff, c.runoff.runoff);
  rec.put_int(hyr::kHydrologyMethod, ws.hydrology_method);
  rec.put_real(hyr::kFlowDepthFinal, ch.flow_depth);
  rec.put_real(hyr::kPointVolume, h.arriving_point_volume);
  rec.put_real(hyr::kRunoffOut, h.runoff_out);
  rec.put_real(hyr::kPointFlow, h.arriving_point_flow);
  rec.put_real(hyr::kFlowBelow, h.peak_flow_below);
  rec.put_real(hyr::kTimeToPeakBottom, h.tp_bottom);
  rec.put_real(hyr::kRisingFraction, ws.rising_fraction);
  rec.put_real(hyr::kDuration, h.duration);
  rec.put_real(hyr::kUpstreamDuration, ch.upstream_duration);
  rec.put_real(hyr::kTp, h.tp);
  rec.put_real(hyr::kFlowBelowWater, h.flow_below);
  const bool triangular = ws.hydrology_method == 1;
  rec.put_real(hyr::kZ, triangular ? static_cast<float>(ch.chan_side_slope / kPercent) : 0.0f);
  rec.put_real(hyr::kS, triangular ? static_cast<float>(ch.chan_slope / kPercent) : 0.0f);
  rec.put_real(hyr::kOutflowDepth, ch.default_depth_flag);
  rec.put_real(hyr::kDt, h.dt);
  rec.put_real(hyr::kMaxInc, static_cast<float>(h.max_inc));
  rec.put_real(hyr::kTopPointFlow, h.top_point_flow);
  rec.put_real(hyr::kBottomPointFlow, h.bottom_point_flow);
  for (int i = 1; i <= hyr::kRecordedFinalIncrements; ++i) {
    const auto iu = static_cast<std::size_t>(i);
    rec.put_real(hyr::final_bottom(i), iu < h.bottom.size() ? h.bottom[iu] : 0.0f);
  }
  rec.put_int(hyr::kPointSourceCount, static_cast<int32_t>(c.point_sources.size()));
  rec.put_real(hyr::kOwnPointFlow, r.point_flow);
  rec.put_real(hyr::kOwnPointVolume, r.point_volume);
}

}  // namespace

double triangle_increment_flow(int i, int n, double q, double tp, double d, double dt) {
  if (!(tp > 0)) return 0;
  if (i <= kRisingIncrements) return (2 * i - 1) * q * dt / (2 * tp);
  const double falling = (2 * d - (2 * i - 1) * dt) * q / (2 * (d - tp));
  return i == n ? std::max(falling, 0.0) : falling;
}

double add_pond_outflow(std::vector<float>& bottom, const IMPOUNDMENT_INFO& pond, int n, double dt,
                        bool passes) {
  if (n <= 0 || static_cast<std::size_t>(n) >= bottom.size()) return 0;
  double released = 0;
  for (int j = 1; j < n; ++j) {
    bottom[static_cast<std::size_t>(j)] += pond.pond_peak_flow;
    released += pond.pond_peak_flow * dt;
  }
  // What the pond still holds leaves in its last increment, as a flow.
  float& last = bottom[static_cast<std::size_t>(n)];
  if (pond.pond_volume > 0 && passes) {
    const double remaining = pond.pond_volume - released;
    last = static_cast<float>(last + remaining / dt);
    return remaining;
  }
  last = 0;
  return 0;
}

double triangular_flow_depth(const Run& run, int cell, double q) {
  const CHANNEL_INFO& ch = run.cell(cell).channel;
  const double z = ch.chan_side_slope / kPercent;
  const double s = ch.chan_slope / kPercent;
  return 1.025 * std::pow(z, 0.375) * std::pow(z * z + 1.0, 0.125) *
         std::pow(q * ch.chan_mannings / std::sqrt(s), 0.375);
}

CellHydrograph build_hydrograph(Run& run, int cell) {
  CellHydrograph h;
  build_hydrograph(run, cell, h);
  return h;
}

void build_hydrograph(Run& run, int cell, CellHydrograph& h) {
  COLLUMN_INFO& c = run.cell(cell);
  const Trace& t = run.trace;
  const bool binary = run.switches.binary_files != 0;
  start_afresh(h);
  h.passes = has_receiving_cell(c);
  top_of_cell(run, c, h);
  if (t.b(1) || t.b(4)) trace_top_of_cell(run, cell, h);
  bottom_of_cell(run, cell, h);
  hydrograph_timing(run, cell, h);
  if (t.b(4)) trace_bottom_of_cell(t, h);

  add_point_sources(c, h);
  if (binary) record_point_sources(run, c, h.duration);
  count_increments(run, cell, h);
  if (t.b(4)) {
    t.print("BEFORE ADDING IN IMPOUNDMENTS\n");
    t.print(" Increment      Top Flow     Bottom Flow \n");
  }
  triangle_increments(run, cell, h);
  if (binary) record_increments(run, h);
  if (std::FILE* hyd = run.files.hyd_listing.get()) list_increments(hyd, cell, h);

  release_ponds(c, h);
  if (std::FILE* imp = run.files.imp_listing.get()) list_ponds(imp, cell, c, h);
  if (binary) {
    record_ponds(run, c, h);
    record_hydrograph(run, cell, h);
  }
}

ChannelSection::ChannelSection(const Run& run, int cell) {
  const COLLUMN_INFO& c = run.cell(cell);
  const CHANNEL_INFO& ch = c.channel;
  triangular_ = run.watershed.hydrology_method == 1;
  water_ = is_water_cell(run, cell);
  const double n = ch.chan_mannings;
  still_ = n == 0;
  slope_ = ch.chan_slope / kPercent;
  side_ = ch.chan_side_slope / kPercent;
  flow_depth_ = ch.flow_depth;
  width_ = ch.chan_width;
  if (!triangular_) {
    // Without a channel width (a cell without a channel, or open water given
    // none) the flow spreads over the width of the cell.
    if (!(width_ > 0)) width_ = std::sqrt(static_cast<double>(c.cell_area) * kSqFtPerAcre);
    depth_factor_ = std::pow(n / (std::sqrt(slope_) * width_ * kManningConstant), 0.6);
  } else {
    const double z = side_;
    const double rim = std::sqrt(z * z + 1);
    width_factor_ = 2.05 * std::pow(z, -0.625) * std::pow(z * z + 1, 0.125) *
                    std::pow(n / std::sqrt(slope_), 0.375);
    shear_factor_ = kWaterLbPerCuFt * std::pow(z, 0.375) / std::pow(2 * rim, 0.75) *
                    std::pow(slope_, 0.8125) * std::pow(n / kManningConstant, 0.375);
    velocity_factor_ = still_ ? 0.0
                              : std::pow(kManningConstant / n, 0.75) * std::pow(z, 0.25) /
                                    std::sqrt(2 * rim) * std::pow(slope_, 0.375);
  }
}

ChannelHydraulics channel_hydraulics(const Run& run, int cell, double q_in, double q_out) {
  return ChannelSection(run, cell).at(q_in, q_out);
}

}  // namespace stormcalc

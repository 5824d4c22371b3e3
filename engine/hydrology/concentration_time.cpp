#include "hydrology/concentration_time.h"

#include <algorithm>
#include <cmath>

#include "hydrology/channel_geometry.h"
#include "hydrology/tr55_relations.h"
#include "hydrology/travel_checks.h"
#include "run/constants.h"
#include "run/math_memo.h"
#include "run/record_layouts.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {

namespace hyr = layout::routed_hydrology;

// channel_indicator of a cell whose flow stays overland.
constexpr int32_t kNoChannelIndicator = 1;
// Manning's radius exponent as the engine has always evaluated it.
constexpr double kRadiusExponent = 0.66666666666;

void record(Run& run, int cell, const ConcentrationTime& t) {
  const COLLUMN_INFO& c = run.cell(cell);
  auto& rec = run.binary.routed_hydrology;
  rec.put_real(hyr::kSegmentLength, c.channel.segment_length);
  rec.put_int(hyr::kHasSourceCells, t.headwater ? 0 : 1);
  rec.put_real(hyr::kSheetLength, t.sheet_length);
  rec.put_real(hyr::kShallowLength, t.shallow_length);
  rec.put_real(hyr::kOverlandMannings, c.overland_mannings);
  rec.put_real(hyr::kRainfall, run.watershed.storm_rainfall);
  rec.put_real(hyr::kLandSlope, c.slope.ave_land_slope);
  rec.put_real(hyr::kSheetTime, t.time_sheet);
  rec.put_real(hyr::kShallowVelocityCapped, t.velocity_shallow);
  rec.put_real(hyr::kShallowVelocity, t.velocity_shallow_uncapped);
  rec.put_real(hyr::kShallowTime, t.time_shallow);
  rec.put_real(hyr::kChannelIndicator, static_cast<float>(c.channel.channel_indicator));
  rec.put_real(hyr::kSoilId, static_cast<float>(c.soil.soil_id));
  rec.put_real(hyr::kChannelWidth, t.width);
  rec.put_real(hyr::kFlowDepth, c.channel.flow_depth);
  rec.put_real(hyr::kHydraulicRadius, t.hydraulic_radius);
  rec.put_real(hyr::kChannelDepth, c.channel.chan_depth);
  rec.put_real(hyr::kChannelVelocity, t.velocity_channel);
  rec.put_real(hyr::kChannelTime, t.time_channel);
  rec.put_real(hyr::kTc, t.time_concentration);
  rec.put_real(hyr::kTcStored, c.runoff.upstream_time_concentration);
}

// Values that "nan" or "inf" in the data file would carry into every time.
void require_finite_inputs(Run& run, int cell, float chan_length) {
  const COLLUMN_INFO& c = run.cell(cell);
  const CHANNEL_INFO& ch = c.channel;
  const RUNOFF_INFO& ro = c.runoff;
  for (float v : {ch.chan_width, ch.chan_depth, ch.flow_depth, ch.chan_slope, ch.chan_mannings,
                  ch.segment_length, chan_length, ro.upstream_time_concentration}) {
    if (!std::isfinite(v)) {
      stop_not_finite(
          run, cell, "Channel description",
          format_text("width %f, depth %f, flow depth %f, channel slope %f, channel "
                      "mannings %f, segment length %f, channel length %f, upstream "
                      "concentration time %f(hours)",
                      as_double(ch.chan_width), as_double(ch.chan_depth), as_double(ch.flow_depth),
                      as_double(ch.chan_slope), as_double(ch.chan_mannings),
                      as_double(ch.segment_length), as_double(chan_length),
                      as_double(ro.upstream_time_concentration)));
    }
  }
}

// A headwater path starts as sheet flow, up to kMaxSheetLength feet, then
// runs as shallow flow before it reaches the channel. Gives the length
// (ft) left for the channel.
double overland_flow(Run& run, int cell, double length, ConcentrationTime& t) {
  COLLUMN_INFO& c = run.cell(cell);
  const double rainfall = run.watershed.storm_rainfall;
  const double land_slope = c.slope.ave_land_slope;
  require_sheet_flow_inputs(run, cell, land_slope, rainfall);
  const double s = land_slope / kPercent;
  const double sheet = std::clamp(length, 0.0, kMaxSheetLength);
  const double shallow =
      length >= kFullShallowPath ? kMaxShallowLength : std::max(length - kMaxSheetLength, 0.0);
  const double velocity_uncapped = tr55_shallow_velocity(s);
  const double velocity = std::min(velocity_uncapped, kMaxShallowVelocity);
  const double time_sheet = tr55_sheet_time(c.overland_mannings, sheet, rainfall, s);
  const double time_shallow = shallow / (velocity * kSecondsPerHour);
  if (!finite_as_float(time_sheet) || !finite_as_float(time_shallow)) {
    stop_not_finite(run, cell, "Sheet and shallow flow time",
                    format_text("overland mannings %f, sheet length %f(feet), land slope %f(%%)",
                                as_double(c.overland_mannings), sheet, land_slope));
  }
  t.sheet_length = static_cast<float>(sheet);
  t.shallow_length = static_cast<float>(shallow);
  t.velocity_shallow_uncapped = static_cast<float>(velocity_uncapped);
  t.velocity_shallow = static_cast<float>(velocity);
  t.time_sheet = static_cast<float>(time_sheet);
  t.time_shallow = static_cast<float>(time_shallow);
  c.runoff.time_sheet = t.time_sheet;
  c.runoff.time_shallow = t.time_shallow;
  return length - sheet - shallow;
}

// Manning's velocity in the channel and the time to run `segment` feet.
void channel_flow(Run& run, int cell, double segment, ConcentrationTime& t) {
  COLLUMN_INFO& c = run.cell(cell);
  const CHANNEL_INFO& ch = c.channel;
  // Open water flows at its flow depth rather than the bank depth.
  const double w = ch.chan_width;
  const double d = is_water_cell(run, cell) ? ch.flow_depth : ch.chan_depth;
  // A channel without a cross-section (w + 2d = 0) has no hydraulic radius
  // rather than 0 / 0.
  const double radius = (w + 2 * d) != 0 ? w * d / (w + 2 * d) : 0.0;
  // Channels of one size and slope recur over a watershed: their powers
  // are remembered rather than worked again.
  static thread_local PowMemo radius_pow;
  static thread_local PowMemo slope_pow;
  const double velocity_channel = kManningConstant * radius_pow(radius, kRadiusExponent) *
                                  slope_pow(ch.chan_slope / kPercent, 0.5) / ch.chan_mannings;
  // No channel segment takes no time, whatever the channel's velocity. A cell
  // without a discernible channel and without a channel section has no
  // channel flow at all: its water crosses it overland (the sheet and
  // shallow times), so its channel time is 0 rather than a length over no
  // velocity.
  const bool overland_only = ch.channel_indicator == kNoChannelIndicator && !(w > 0 && d > 0);
  const double time_channel =
      segment == 0 || overland_only ? 0.0 : segment / (velocity_channel * kSecondsPerHour);
  if (!finite_as_float(radius) || !finite_as_float(velocity_channel) ||
      !finite_as_float(time_channel)) {
    stop_not_finite(
        run, cell, "Channel velocity and travel time",
        format_text("width %f, depth %f, channel slope %f, channel mannings %f, "
                    "channel length %f",
                    w, d, as_double(ch.chan_slope), as_double(ch.chan_mannings), segment));
  }
  t.width = ch.chan_width;
  t.depth = static_cast<float>(d);
  t.hydraulic_radius = static_cast<float>(radius);
  t.velocity_channel = static_cast<float>(velocity_channel);
  t.time_channel = static_cast<float>(time_channel);
  c.runoff.time_channel = t.time_channel;
}

// The concentration time: the whole overland and channel path of a
// headwater cell, the upstream time plus the channel below it. It becomes
// the upstream time the receiving cell starts from.
void concentration(Run& run, int cell, bool headwater, ConcentrationTime& t) {
  RUNOFF_INFO& ro = run.cell(cell).runoff;
  const double tc = headwater
                        ? static_cast<double>(ro.time_sheet) + ro.time_shallow + ro.time_channel
                        : static_cast<double>(ro.upstream_time_concentration) + ro.time_channel;
  if (!finite_as_float(tc)) {
    stop_not_finite(
        run, cell, "Concentration time",
        format_text("upstream concentration time %f(hours), channel time %f(hours)",
                    as_double(ro.upstream_time_concentration), as_double(ro.time_channel)));
  }
  t.time_concentration = static_cast<float>(tc);
  ro.time_concentration = t.time_concentration;
  ro.upstream_time_concentration = t.time_concentration;
}

void trace_channel_flow(const Trace& tr, int cell, const CHANNEL_INFO& ch,
                        const ConcentrationTime& t) {
  tr.print("Column %d:\n", cell);
  tr.print("INPUT: Width %f  Depth %f  Chan. slope %f Chan. mannings %f \n",
           as_double(ch.chan_width), as_double(ch.chan_depth), as_double(ch.chan_slope),
           as_double(ch.chan_mannings));
  tr.print("       Channel Length %f \n", as_double(t.channel_length));
  tr.print("INTER: hydraulic radius %f chan velocity %f \n", as_double(t.hydraulic_radius),
           as_double(t.velocity_channel));
}

// The cell's stored times (a cell below a headwater keeps the sheet and
// shallow times it had).
void trace_times(const Trace& tr, const RUNOFF_INFO& ro) {
  tr.print("overland time %f hours", as_double(ro.time_sheet));
  tr.print("Shallow time %f hours", as_double(ro.time_shallow));
  tr.print("total time %f hours\n", as_double(ro.time_concentration));
  tr.print("conc. time %f hours\n", as_double(ro.time_channel));
}

void fill_water_column(WaterTableColumn& w, const CHANNEL_INFO& ch, const ConcentrationTime& t) {
  w.overland_length = t.sheet_length;
  w.overland_time = t.time_sheet;
  w.shallow_length = t.shallow_length;
  w.shallow_velocity = t.velocity_shallow;
  w.shallow_time = t.time_shallow;
  w.channel_width = t.width;
  w.channel_depth = ch.chan_depth;
  w.segment_length = t.channel_segment;
  w.channel_velocity = t.velocity_channel;
  w.channel_time = t.time_channel;
  w.time_concentration = t.time_concentration;
}

}  // namespace

ConcentrationTime wsdtr55_concentration_time(Run& run, int cell, float chan_length) {
  const COLLUMN_INFO& c = run.cell(cell);
  const CHANNEL_INFO& ch = c.channel;
  const bool section = run.trace.b(9);
  if (section && run.watershed.geomorphic_channels == 0) {
    run.trace.print("Function Wsdtr55 , Non-Geomorphic\n");
  }
  require_finite_inputs(run, cell, chan_length);

  ConcentrationTime t;
  t.channel_length = run.watershed.geomorphic_channels == 1 ? ch.segment_length : chan_length;
  const double length = t.channel_length;
  // Open water may have no length to cross; a channel must have one.
  const bool bad_length = is_water_cell(run, cell) ? !(length >= 0) : !(length > 0);
  if (bad_length) {
    stop_with_message(run, format_text("ERROR: Channel segment length in column %d < 0.0\n", cell),
                      cell, "channel",
                      format_text("INPUT:  Channel segment length (feet): %f \n", length));
  }
  t.headwater = c.source_cells.empty();
  const double channel_segment = t.headwater ? overland_flow(run, cell, length, t) : length;
  t.channel_segment = static_cast<float>(channel_segment);
  channel_flow(run, cell, channel_segment, t);
  if (section) trace_channel_flow(run.trace, cell, ch, t);
  concentration(run, cell, t.headwater, t);
  if (section) trace_times(run.trace, c.runoff);
  if (run.switches.binary_files != 0) record(run, cell, t);
  if (WaterTableColumn* w = run.verification.water_column(run.trace.a(1), cell)) {
    fill_water_column(*w, ch, t);
  }
  return t;
}

}  // namespace stormcalc

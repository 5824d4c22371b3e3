/*
 * Settles one cell's channel dimensions, slopes and roughness before they are used. LENGTH drives
 * the work on the cell's own record in the run: it checks the values it was given, sizes the
 * channel, limits its slopes, adjusts open water and cells without a channel, then records, checks
 * again and traces. The steps change the channel in place and each relies on what the one before
 * left, so their order matters. A ChannelSteps value travels along with them and collects the
 * notes and the intermediate values that the record and the trace need afterwards.
 */
#include "hydrology/channel_geometry.h"

#include <array>
#include <bitset>
#include <cmath>
#include <initializer_list>

#include "hydrology/travel_checks.h"
#include "run/constants.h"
#include "run/record_layouts.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {

namespace hyd = layout::cell_hydrology;

constexpr int32_t kWaterSoil = 5;
constexpr int32_t kWaterIndicator = 0;
// Indicators above 1 get neither of the adjustments in adjust_special_cells.
constexpr int32_t kNoChannelIndicator = 1;

// Half the side of a square cell, feet: the width given to open water.
double half_cell_width(float cell_area) {
  // An area of 1 acre has a side of about 208.7 ft and so gives about 104.4 ft.
  return 0.5 * std::sqrt(static_cast<double>(cell_area) * kSqFtPerAcre);
}

// Side slope of a channel of this depth and width, percent.
float side_slope_of(float depth, float width) {
  // Depth 1 and width 4 give 1 x 2 / 4, or 50 percent. A positive depth over zero width gives
  // infinity, which limit_slopes then lowers to kMaxSideSlope; 0 / 0 gives NaN, which passes every
  // comparison there unchanged.
  return static_cast<float>(static_cast<double>(depth) * 2.0 / width * kPercent);
}

// Depth and flag are set together, so the record can tell a default depth from a given one.
void give_default_depth(CHANNEL_INFO& ch) {
  ch.chan_depth = kDefaultChannelDepth;
  ch.default_depth_flag = 1.0f;
}

// Prints the cell as it stands at the time of the call: the given values when the first check in
// LENGTH fails, the adjusted ones when the second does.
[[noreturn]] void stop_bad_channel(Run& run, int cell) {
  const COLLUMN_INFO& c = run.cell(cell);
  const CHANNEL_INFO& ch = c.channel;
  stop_not_finite(
      run, cell, "Channel description",
      format_text("width %f, depth %f, side slope %f, channel slope %f, length %f, mannings %f, "
                  "depth relation %f x A^%f, width relation %f x A^%f, cell area %f(acres), land "
                  "slope %f, overland mannings %f",
                  as_double(ch.chan_width), as_double(ch.chan_depth), as_double(ch.chan_side_slope),
                  as_double(ch.chan_slope), as_double(ch.chan_length), as_double(ch.chan_mannings),
                  as_double(ch.depth_coeff), as_double(ch.depth_exp), as_double(ch.width_coeff),
                  as_double(ch.width_exp), as_double(c.cell_area),
                  as_double(c.slope.ave_land_slope), as_double(c.overland_mannings)));
}

// Values that "nan" or "inf" in the data file would carry into every record.
void require_finite_channel(Run& run, int cell, std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) stop_bad_channel(run, cell);
  }
}

// What the channel section trace notes, in the order it prints them.
enum ChannelNote : unsigned {
  // The order must match kChannelNoteTexts, since the value serves both as bit number and as index
  // into the texts.
  kTr55Plain,
  kTr55Geomorphic,
  kSideSlopeRaised,
  kSlopeFromLand,
  kSideSlopeDefault,
  kSideSlopeLowered,
  kSlopeRaised,
  kWaterAdjusted,
  kNoChannelAdjusted,
  kChannelNotes
};
// The array takes its size from the enum, so a note added there without a text here still compiles
// and leaves a null pointer for the trace to print.
constexpr std::array<const char*, kChannelNotes> kChannelNoteTexts = {
    "  TR55   NON-GEOMORPHIC CALCULATIONS\n",
    "    TR55   GEOMORPHIC CALCULATION\n",
    "Minimum channel side slope has been set to 0.1\n",
    "User has not input channel slope, calculate\n",
    "User has not input side slope, set to 10 percent\n",
    "Maximum channel side slope has been set to 100\n",
    "Minimum Channel Slope has been set to 0.1\n",
    "WATER CELL, VALUES ADJUSTED\n",
    "NO DISCERNABLE CHANNEL, VALUES ADJUSTED\n",
};

// The steps LENGTH took: the notes, and the channel once its slopes were
// limited (before the adjustments of water cells and cells without a
// channel), as the cell hydrology record keeps it.
struct ChannelSteps {
  std::bitset<kChannelNotes> notes;
  float limited_depth = 0, limited_width = 0, limited_default_depth_flag = 0;
  float limited_side_slope = 0, limited_slope = 0;
};

// Water takes the water roughness; TR-55 runs size the channel from its
// depth and width, or from the geomorphic relations of the cell's area.
void size_channel(Run& run, int cell, ChannelSteps& steps) {
  COLLUMN_INFO& c = run.cell(cell);
  CHANNEL_INFO& ch = c.channel;
  const int32_t method = run.watershed.hydrology_method;
  const int32_t geomorphic = run.watershed.geomorphic_channels;
  const bool water = is_water_cell(run, cell);
  // A negative indicator also takes the water roughness, though is_water_cell accepts only 0 or
  // the water soil.
  if (ch.channel_indicator <= kWaterIndicator || c.soil.soil_id == kWaterSoil) {
    ch.chan_mannings = kWaterMannings;
    // The overland value is set too because adjust_special_cells copies it to the channel of a
    // cell with indicator 1.
    c.overland_mannings = kWaterMannings;
  }
  if (method == 0 && geomorphic == 0) {
    steps.notes.set(kTr55Plain);
    // A channel given neither depth nor width (0 / 0) keeps its side slope; a
    // cell without a channel gets its own side slope below.
    const bool sized = ch.chan_depth != 0 || ch.chan_width != 0;
    if (!water && sized) ch.chan_side_slope = side_slope_of(ch.chan_depth, ch.chan_width);
  }
  if (method == 0 && geomorphic == 1) {
    steps.notes.set(kTr55Geomorphic);
    const double area = c.cell_area;
    // The relations replace any depth and width given. With coefficient 2 and exponent 0.5, a cell
    // of 4 acres gets 2 x 4^0.5 = 4.
    ch.chan_depth = static_cast<float>(ch.depth_coeff * std::pow(area, ch.depth_exp));
    ch.chan_width = static_cast<float>(ch.width_coeff * std::pow(area, ch.width_exp));
    if (water) {
      // Zero sizes are filled in before the side slope is taken, which divides by the width. Other
      // cells keep the side slope they came with.
      if (ch.chan_width == 0) ch.chan_width = static_cast<float>(half_cell_width(c.cell_area));
      if (ch.chan_depth == 0) give_default_depth(ch);
      ch.chan_side_slope = side_slope_of(ch.chan_depth, ch.chan_width);
    }
  }
}

// Limits for every cell; a missing channel slope is half the land slope. A
// negative side slope is left as given.
void limit_slopes(const COLLUMN_INFO& c, CHANNEL_INFO& ch, ChannelSteps& steps) {
  // Zero is left out here because it means "not given" and must reach the default further down
  // instead of becoming the minimum.
  if (ch.chan_side_slope > 0 && ch.chan_side_slope < kMinSideSlope) {
    ch.chan_side_slope = kMinSideSlope;
    steps.notes.set(kSideSlopeRaised);
  }
  if (ch.chan_slope == 0) {
    ch.chan_slope = static_cast<float>(c.slope.ave_land_slope / 2.0);
    steps.notes.set(kSlopeFromLand);
  }
  if (ch.chan_side_slope == 0) {
    ch.chan_side_slope = kDefaultSideSlope;
    steps.notes.set(kSideSlopeDefault);
  }
  if (ch.chan_side_slope > kMaxSideSlope) {
    ch.chan_side_slope = kMaxSideSlope;
    steps.notes.set(kSideSlopeLowered);
  }
  // Comes after the slope is derived from the land, so flat land, which gives 0, is raised as well
  // and leaves both notes. Negative slopes are raised too.
  if (ch.chan_slope < kMinChannelSlope) {
    ch.chan_slope = kMinChannelSlope;
    steps.notes.set(kSlopeRaised);
  }
  // Copied now because adjust_special_cells may overwrite these same fields.
  steps.limited_depth = ch.chan_depth;
  steps.limited_width = ch.chan_width;
  steps.limited_default_depth_flag = ch.default_depth_flag;
  steps.limited_side_slope = ch.chan_side_slope;
  steps.limited_slope = ch.chan_slope;
}

// Open water and cells whose flow stays overland (the "channel" is the land
// surface) take the slopes, roughness and sizes of what they are.
void adjust_special_cells(Run& run, int cell, ChannelSteps& steps) {
  COLLUMN_INFO& c = run.cell(cell);
  CHANNEL_INFO& ch = c.channel;
  const int32_t method = run.watershed.hydrology_method;
  const int32_t geomorphic = run.watershed.geomorphic_channels;
  // Tests the indicator alone: a cell that is water only by its soil is not adjusted here.
  if (ch.channel_indicator == kWaterIndicator) {
    steps.notes.set(kWaterAdjusted);
    ch.chan_slope = kWaterChannelSlope;
    ch.chan_side_slope = kWaterSideSlope;
    if (method != 0 && geomorphic != 1) ch.chan_length = 0;
    if (method == 1) {
      ch.chan_width = 0;
      ch.chan_depth = 0;
    }
    // Must follow the clearing above. With method 1, a water cell without source cells thus gets
    // the default depth and half its side as width, while one with source cells keeps 0 for both.
    if (c.source_cells.empty()) {
      if (ch.chan_depth == 0) give_default_depth(ch);
      if (ch.chan_width == 0) ch.chan_width = static_cast<float>(half_cell_width(c.cell_area));
    }
  }
  if (ch.channel_indicator == kNoChannelIndicator) {
    if (method == 1) {
      ch.chan_width = 0;
      ch.chan_depth = 0;
    }
    steps.notes.set(kNoChannelAdjusted);
    // Method 1 drops a given slope for half the land slope, so the minimum has to be applied again
    // below: a land slope of 6 gives 3.
    if (ch.chan_slope == 0 || method == 1) {
      ch.chan_slope = static_cast<float>(c.slope.ave_land_slope / 2.0);
    }
    ch.chan_mannings = c.overland_mannings;
    if (ch.chan_slope < kMinChannelSlope) ch.chan_slope = kMinChannelSlope;
    ch.chan_side_slope = kDefaultSideSlope;
    if (method != 0 && geomorphic != 0) ch.chan_length = 0;
  }
}

// Must run after all the adjustments: the limit fields come from the copies in `steps`, the
// adjusted and final ones from the channel as it now stands. The side slope recorded is the
// limited one, not the one set for special cells.
void record_channel(Run& run, int cell, const ChannelSteps& steps) {
  const COLLUMN_INFO& c = run.cell(cell);
  const CHANNEL_INFO& ch = c.channel;
  auto& rec = run.binary.cell_hydrology;
  rec.put_real(hyd::kLimitDepth, steps.limited_depth);
  rec.put_real(hyd::kLimitWidth, steps.limited_width);
  rec.put_real(hyd::kLimitDefaultDepthFlag, steps.limited_default_depth_flag);
  rec.put_real(hyd::kSideSlope, steps.limited_side_slope);
  rec.put_real(hyd::kChannelSlope, steps.limited_slope);
  rec.put_real(hyd::kDepthCoefficient, ch.depth_coeff);
  rec.put_real(hyd::kDepthExponent, ch.depth_exp);
  rec.put_real(hyd::kWidthCoefficient, ch.width_coeff);
  rec.put_real(hyd::kWidthExponent, ch.width_exp);
  rec.put_int(hyd::kHydrologyMethod, run.watershed.hydrology_method);
  rec.put_int(hyd::kGeomorphicChannels, run.watershed.geomorphic_channels);
  rec.put_int(hyd::kChannelIndicator, ch.channel_indicator);
  rec.put_int(hyd::kSoilId, c.soil.soil_id);
  rec.put_real(hyd::kAdjustedSlope, ch.chan_slope);
  rec.put_real(hyd::kAdjustedDepth, ch.chan_depth);
  rec.put_real(hyd::kAdjustedDefaultDepthFlag, ch.default_depth_flag);
  rec.put_real(hyd::kFinalSlope, ch.chan_slope);
  rec.put_real(hyd::kFinalDepth, ch.chan_depth);
  rec.put_real(hyd::kFinalWidth, ch.chan_width);
}

void trace_channel_notes(const Trace& t, const ChannelSteps& steps) {
  t.print("%s", "****\n");
  t.print("%s", "1.6 CALCULATE CHANNEL INFORMATION\n");
  // Notes print in enum order, each at most once, whatever order the steps set them in.
  for (unsigned note = 0; note < kChannelNotes; ++note) {
    if (steps.notes.test(note)) t.print("%s", kChannelNoteTexts[note]);
  }
}

void trace_channel(const Trace& t, const CHANNEL_INFO& ch) {
  t.print("OUTPUTS: slope= %f  side slope= %f \n", as_double(ch.chan_slope),
          as_double(ch.chan_side_slope));
  t.print("         width= %f  length= %f depth= %f \n\n", as_double(ch.chan_width),
          as_double(ch.chan_length), as_double(ch.chan_depth));
}

void trace_length(const Trace& t, int cell, const CHANNEL_INFO& ch) {
  t.print("LENGTH routine: \n");
  t.print("   Input:  %d...column_number\n", cell);
  t.print("   Output: %f...chan_length    %f...chan_width \n", as_double(ch.chan_length),
          as_double(ch.chan_width));
  t.print("           %f...chan_depth     %f...chan_slope \n", as_double(ch.chan_depth),
          as_double(ch.chan_slope));
  t.print("           %f...chan_side_slope \n", as_double(ch.chan_side_slope));
}

}  // namespace

bool is_water_cell(const Run& run, int cell) {
  const COLLUMN_INFO& c = run.cell(cell);
  return c.channel.channel_indicator == kWaterIndicator || c.soil.soil_id == kWaterSoil;
}

// The first check comes before any sizing because the limits would hide an infinite slope by
// clamping it. The second catches what the arithmetic itself produced, such as an overflowing
// power in the geomorphic relations.
void LENGTH(Run& run, int cell) {
  COLLUMN_INFO& c = run.cell(cell);
  CHANNEL_INFO& ch = c.channel;
  const Trace& t = run.trace;
  require_finite_channel(
      run, cell,
      {ch.chan_width, ch.chan_depth, ch.chan_side_slope, ch.chan_slope, ch.chan_length,
       ch.chan_mannings, ch.depth_coeff, ch.depth_exp, ch.width_coeff, ch.width_exp, c.cell_area,
       c.overland_mannings, c.slope.ave_land_slope});
  ChannelSteps steps;
  size_channel(run, cell, steps);
  limit_slopes(c, ch, steps);
  adjust_special_cells(run, cell, steps);
  if (run.switches.binary_files != 0) record_channel(run, cell, steps);
  // Printed ahead of the second check, so the trace shows which steps were taken even when that
  // check stops the run.
  if (t.b(3)) trace_channel_notes(t, steps);
  require_finite_channel(run, cell,
                         {ch.chan_side_slope, ch.chan_slope, ch.chan_length, ch.chan_depth,
                          ch.chan_width, ch.chan_mannings});
  if (t.b(3)) trace_channel(t, ch);
  if (t.c(14)) trace_length(t, cell, ch);
}

}  // namespace stormcalc

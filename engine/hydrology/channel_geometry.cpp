#include "hydrology/channel_geometry.h"

#include <cmath>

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
constexpr int32_t kNoChannelIndicator = 1;

// Half the side of a square cell, feet: the width given to open water.
double half_cell_width(float cell_area) {
  return 0.5 * std::sqrt(static_cast<double>(cell_area) * kSqFtPerAcre);
}

// Side slope of a channel of this depth and width, percent.
float side_slope_of(float depth, float width) {
  return static_cast<float>(static_cast<double>(depth) * 2.0 / width * kPercent);
}

void give_default_depth(CHANNEL_INFO& ch) {
  ch.chan_depth = kDefaultChannelDepth;
  ch.default_depth_flag = 1.0f;
}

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

}  // namespace

bool is_water_cell(const Run& run, int cell) {
  const COLLUMN_INFO& c = run.cell(cell);
  return c.channel.channel_indicator == kWaterIndicator || c.soil.soil_id == kWaterSoil;
}

void LENGTH(Run& run, int cell) {
  COLLUMN_INFO& c = run.cell(cell);
  CHANNEL_INFO& ch = c.channel;
  const int32_t method = run.watershed.hydrology_method;
  const int32_t geomorphic = run.watershed.geomorphic_channels;
  const bool water = is_water_cell(run, cell);
  const bool headwater = c.source_cells.empty();
  // Values that "nan" or "inf" in the data file would carry into every record.
  for (float v : {ch.chan_width, ch.chan_depth, ch.chan_side_slope, ch.chan_slope, ch.chan_length,
                  ch.chan_mannings, ch.depth_coeff, ch.depth_exp, ch.width_coeff, ch.width_exp,
                  c.cell_area, c.overland_mannings, c.slope.ave_land_slope}) {
    if (!std::isfinite(v)) stop_bad_channel(run, cell);
  }
  const float half_land_slope = static_cast<float>(c.slope.ave_land_slope / 2.0);
  const bool section = run.trace.b(3);
  auto message = [&](const char* text) {
    if (section) run.trace.print("%s", text);
  };

  if (ch.channel_indicator <= kWaterIndicator || c.soil.soil_id == kWaterSoil) {
    ch.chan_mannings = kWaterMannings;
    c.overland_mannings = kWaterMannings;
  }
  message("****\n");
  message("1.6 CALCULATE CHANNEL INFORMATION\n");

  if (method == 0 && geomorphic == 0) {
    message("  TR55   NON-GEOMORPHIC CALCULATIONS\n");
    // A channel given neither depth nor width (0 / 0) keeps its side slope; a
    // cell without a channel gets its own side slope below.
    const bool sized = ch.chan_depth != 0 || ch.chan_width != 0;
    if (!water && sized) ch.chan_side_slope = side_slope_of(ch.chan_depth, ch.chan_width);
  }
  if (method == 0 && geomorphic == 1) {
    message("    TR55   GEOMORPHIC CALCULATION\n");
    const double area = c.cell_area;
    ch.chan_depth = static_cast<float>(ch.depth_coeff * std::pow(area, ch.depth_exp));
    ch.chan_width = static_cast<float>(ch.width_coeff * std::pow(area, ch.width_exp));
    if (water) {
      if (ch.chan_width == 0) ch.chan_width = static_cast<float>(half_cell_width(c.cell_area));
      if (ch.chan_depth == 0) give_default_depth(ch);
      ch.chan_side_slope = side_slope_of(ch.chan_depth, ch.chan_width);
    }
  }

  // Limits for every cell. A negative side slope is left as given.
  if (ch.chan_side_slope > 0 && ch.chan_side_slope < kMinSideSlope) {
    ch.chan_side_slope = kMinSideSlope;
    message("Minimum channel side slope has been set to 0.1\n");
  }
  if (ch.chan_slope == 0) {
    ch.chan_slope = half_land_slope;
    message("User has not input channel slope, calculate\n");
  }
  if (ch.chan_side_slope == 0) {
    ch.chan_side_slope = kDefaultSideSlope;
    message("User has not input side slope, set to 10 percent\n");
  }
  if (ch.chan_side_slope > kMaxSideSlope) {
    ch.chan_side_slope = kMaxSideSlope;
    message("Maximum channel side slope has been set to 100\n");
  }
  if (ch.chan_slope < kMinChannelSlope) {
    ch.chan_slope = kMinChannelSlope;
    message("Minimum Channel Slope has been set to 0.1\n");
  }

  const bool binary = run.switches.binary_files != 0;
  auto& rec = run.binary.cell_hydrology;
  if (binary) {
    rec.put_real(hyd::kLimitDepth, ch.chan_depth);
    rec.put_real(hyd::kLimitWidth, ch.chan_width);
    rec.put_real(hyd::kLimitDefaultDepthFlag, ch.default_depth_flag);
    rec.put_real(hyd::kSideSlope, ch.chan_side_slope);
    rec.put_real(hyd::kChannelSlope, ch.chan_slope);
    rec.put_real(hyd::kDepthCoefficient, ch.depth_coeff);
    rec.put_real(hyd::kDepthExponent, ch.depth_exp);
    rec.put_real(hyd::kWidthCoefficient, ch.width_coeff);
    rec.put_real(hyd::kWidthExponent, ch.width_exp);
  }

  if (ch.channel_indicator == kWaterIndicator) {
    message("WATER CELL, VALUES ADJUSTED\n");
    ch.chan_slope = kWaterChannelSlope;
    ch.chan_side_slope = kWaterSideSlope;
    if (method != 0 && geomorphic != 1) ch.chan_length = 0;
    if (method == 1) {
      ch.chan_width = 0;
      ch.chan_depth = 0;
    }
    if (headwater) {
      if (ch.chan_depth == 0) give_default_depth(ch);
      if (ch.chan_width == 0) ch.chan_width = static_cast<float>(half_cell_width(c.cell_area));
    }
  }
  if (ch.channel_indicator == kNoChannelIndicator) {
    // Flow stays overland: the "channel" is the land surface.
    if (method == 1) {
      ch.chan_width = 0;
      ch.chan_depth = 0;
    }
    message("NO DISCERNABLE CHANNEL, VALUES ADJUSTED\n");
    if (ch.chan_slope == 0 || method == 1) ch.chan_slope = half_land_slope;
    ch.chan_mannings = c.overland_mannings;
    if (ch.chan_slope < kMinChannelSlope) ch.chan_slope = kMinChannelSlope;
    ch.chan_side_slope = kDefaultSideSlope;
    if (method != 0 && geomorphic != 0) ch.chan_length = 0;
  }

  if (binary) {
    rec.put_int(hyd::kHydrologyMethod, method);
    rec.put_int(hyd::kGeomorphicChannels, geomorphic);
    rec.put_int(hyd::kChannelIndicator, ch.channel_indicator);
    rec.put_int(hyd::kSoilId, c.soil.soil_id);
    rec.put_real(hyd::kAdjustedSlope, ch.chan_slope);
    rec.put_real(hyd::kAdjustedDepth, ch.chan_depth);
    rec.put_real(hyd::kAdjustedDefaultDepthFlag, ch.default_depth_flag);
    rec.put_real(hyd::kFinalSlope, ch.chan_slope);
    rec.put_real(hyd::kFinalDepth, ch.chan_depth);
    rec.put_real(hyd::kFinalWidth, ch.chan_width);
  }

  for (float v : {ch.chan_side_slope, ch.chan_slope, ch.chan_length, ch.chan_depth, ch.chan_width,
                  ch.chan_mannings}) {
    if (!std::isfinite(v)) stop_bad_channel(run, cell);
  }

  if (section) {
    run.trace.print("OUTPUTS: slope= %f  side slope= %f \n", as_double(ch.chan_slope),
                    as_double(ch.chan_side_slope));
    run.trace.print("         width= %f  length= %f depth= %f \n\n", as_double(ch.chan_width),
                    as_double(ch.chan_length), as_double(ch.chan_depth));
  }
  if (run.trace.c(14)) {
    run.trace.print("LENGTH routine: \n");
    run.trace.print("   Input:  %d...column_number\n", cell);
    run.trace.print("   Output: %f...chan_length    %f...chan_width \n", as_double(ch.chan_length),
                    as_double(ch.chan_width));
    run.trace.print("           %f...chan_depth     %f...chan_slope \n", as_double(ch.chan_depth),
                    as_double(ch.chan_slope));
    run.trace.print("           %f...chan_side_slope \n", as_double(ch.chan_side_slope));
  }
}

}  // namespace stormcalc

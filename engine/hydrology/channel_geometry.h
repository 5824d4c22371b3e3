// Completing and bounding the channel description of a cell: Manning
// roughness of water, geomorphic or input sizes, side and channel slope
// limits, and the adjustments of water cells and cells without a channel.
#pragma once

namespace stormcalc {

struct Run;

// Manning roughness given to water surfaces.
inline constexpr float kWaterMannings = 0.09f;
// Depth given to a channel that has none, feet.
inline constexpr float kDefaultChannelDepth = 0.5f;
// Limits of the side slope and channel slope, percent.
inline constexpr float kMinSideSlope = 0.1f;
inline constexpr float kDefaultSideSlope = 10.0f;
inline constexpr float kMaxSideSlope = 100.0f;
inline constexpr float kMinChannelSlope = 0.1f;
// Slopes of a water cell's channel, percent.
inline constexpr float kWaterChannelSlope = 0.001f;
inline constexpr float kWaterSideSlope = 0.1f;

// Works in place on the cell's CHANNEL_INFO (and, for water, its overland
// Manning roughness). Running it twice gives the same channel. A value that
// comes out NaN or infinite stops the run naming the cell.
void LENGTH(Run& run, int cell);

// Water for the channel rules: no channel indicator, or water as the soil.
bool is_water_cell(const Run& run, int cell);

}  // namespace stormcalc

#pragma once
// The channel network of a watershed: rasters whose upslope area reaches a
// threshold, split into channels (links) between sources and junctions, with
// Strahler orders, and the subwatershed of every channel split into its
// source area, right bank and left bank (looking downstream).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "drainage.h"
#include "grid.h"

namespace terrain {

// Type digits of subwatershed codes (code = 10 x channel index + type).
enum SubareaType : uint32_t {
  kSourceArea = 1,
  kRightBank = 2,
  kLeftBank = 3,
  kChannelCell = 4,
};

struct Channel {
  uint32_t index = 0;             // channel index, from 1
  size_t head = 0;                // upstream end raster (a source or a junction)
  size_t foot = 0;                // downstream end raster
  uint32_t receiving = 0;         // index of the channel it flows into; 0 at the outlet
  uint32_t upstream[2] = {0, 0};  // two channels that join at the head (0 = none)
  int order = 1;                  // Strahler order
  uint32_t magnitude = 0;         // Shreve magnitude: sources upstream, itself included
  uint32_t rasters = 0;           // channel rasters
  double length = 0;              // flow length through the channel, raster sides
  double to_outlet = 0;           // flow length from the foot to the watershed outlet, raster sides
  uint32_t area[5] = {0, 0, 0, 0, 0};  // rasters of each subarea type (index = type digit)
};

struct Network {
  uint32_t threshold = 0;         // upslope rasters a channel raster needs
  Grid<uint8_t> strahler;         // Strahler order on channel rasters, else 0
  Grid<uint32_t> subwta;          // 10 x channel index + type inside the watershed, else 0
  std::vector<Channel> channels;  // channels[i].index == i + 1
  int max_order = 0;
};

// Throws TerrainError when the threshold exceeds the watershed.
Network trace_network(const Drainage& d, uint32_t threshold_rasters);

}  // namespace terrain

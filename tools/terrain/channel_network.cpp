#include "channel_network.h"

#include <algorithm>
#include <string>

#include "flow_codes.h"
#include "terrain_error.h"

namespace terrain {
namespace {

constexpr std::ptrdiff_t kAhead = 64;  // steps of a walk along the order fetched ahead

// Bank of the hillslope raster `from` that drains into channel raster `at`,
// whose channel comes in from `up` and leaves towards the neighbour (out_dc,
// out_dr). Turning anticlockwise from the downstream direction one meets the
// left bank before the incoming channel.
SubareaType bank(const Grid<uint8_t>& code, size_t at, size_t up, size_t from) {
  const int ncols = code.ncols;
  const int ar = static_cast<int>(at / ncols), ac = static_cast<int>(at % ncols);
  auto pos = [&](size_t n) {
    return d8::ring_position(static_cast<int>(n % ncols) - ac, static_cast<int>(n / ncols) - ar);
  };
  const int k = code[at];
  const int out = d8::ring_position(d8::target_dcol(k), d8::target_drow(k));
  const int to_up = (pos(up) - out + 8) % 8;
  const int to_from = (pos(from) - out + 8) % 8;
  return to_from < to_up ? kLeftBank : kRightBank;
}

// Channel rasters carry their Strahler order in the network's strahler grid
// (while the walk upstream first has not passed them, a mark); hillslope
// rasters 0.
bool is_channel(const Network& net, size_t i) {
  return net.strahler[i] != 0;
}

// Index of the channel whose subwatershed holds raster i.
uint32_t link_of(const Network& net, size_t i) {
  return net.subwta[i] / 10;
}

// Channel rasters are marked first, in one sweep through the grid, so that
// the walk along the order reads one byte a raster to find them.
void mark_channel_rasters(const Drainage& d, uint32_t threshold, Network& net) {
  constexpr uint8_t kChannel = 255;
  for (size_t i = 0; i < d.uparea.size(); ++i)
    if (d.inside[i] && d.uparea[i] >= threshold) net.strahler[i] = kChannel;
}

// Channel rasters, upstream first: a raster with no channel inflow or with two
// or more starts a channel; one with a single inflow continues it. Once the
// walk has passed a channel raster its mark is its order; every raster that
// drains into another is passed before it. Returns the main inflow at the
// head of each channel (the one draining most; none at a source).
std::vector<size_t> follow_channels(const Drainage& d, Network& net) {
  const Grid<uint8_t>& code = d.code;
  const int ncols = code.ncols;
  std::vector<size_t> main_inflow_of;
  for (size_t j = 0; j < d.order.size(); ++j) {
    prefetch_along(d.order, j, kAhead, net.strahler.v.data());
    const uint32_t i = d.order[j];
    if (!is_channel(net, i)) continue;
    const int r = static_cast<int>(i / ncols), c = static_cast<int>(i % ncols);
    int inflows = 0, top = 0, at_top = 0;
    size_t main = kNoRaster;
    for (int k : d8::kNeighbourCodes) {
      const int nr = r + d8::kDr[k], nc = c + d8::kDc[k];
      if (!code.contains(nr, nc)) continue;
      const size_t n = code.index(nr, nc);
      if (code[n] != k || !is_channel(net, n)) continue;
      ++inflows;
      const int o = net.strahler[n];
      if (o > top)
        top = o, at_top = 1;
      else if (o == top)
        ++at_top;
      if (main == kNoRaster || d.uparea[n] > d.uparea[main]) main = n;
    }
    net.strahler[i] = static_cast<uint8_t>(inflows == 0 ? 1 : at_top >= 2 ? top + 1 : top);
    net.max_order = std::max<int>(net.max_order, net.strahler[i]);
    uint32_t link;
    if (inflows != 1) {
      Channel ch;
      ch.index = static_cast<uint32_t>(net.channels.size() + 1);
      ch.head = ch.foot = i;
      ch.order = net.strahler[i];
      net.channels.push_back(ch);
      main_inflow_of.push_back(main);
      link = ch.index;
    } else {
      link = link_of(net, main);
    }
    Channel& ch = net.channels[link - 1];
    ch.foot = i;
    ch.rasters += 1;
    ch.length += d8::step_sides(code[i]);
    net.subwta[i] = 10 * link + kChannelCell;
  }
  return main_inflow_of;
}

// Where each channel flows, its tributaries, its Shreve magnitude and its
// flow length to the outlet.
void join_channels(const Grid<uint8_t>& code, Network& net) {
  for (Channel& ch : net.channels) {
    const size_t t = downstream(code, ch.foot);
    ch.receiving = (t != kNoRaster && is_channel(net, t)) ? link_of(net, t) : 0;
  }
  // Heads are reached upstream first, so every channel's tributaries have
  // lower indices than itself.
  for (Channel& ch : net.channels) {
    if (ch.magnitude == 0) ch.magnitude = 1;
    if (ch.receiving == 0) continue;
    Channel& down = net.channels[ch.receiving - 1];
    down.magnitude += ch.magnitude;
    for (uint32_t& slot : down.upstream)
      if (slot == 0) {
        slot = ch.index;
        break;
      }
  }
  for (size_t j = net.channels.size(); j-- > 0;) {
    Channel& ch = net.channels[j];
    if (ch.receiving == 0) continue;
    const Channel& down = net.channels[ch.receiving - 1];
    ch.to_outlet = down.to_outlet + down.length;
  }
}

// Hillslope rasters, downstream first, take the subarea of the channel raster
// their flow first reaches: its source area above the head of a source
// channel, else the bank they come in from. A raster outside the watershed
// drains to one outside too, or off the terrain (only the outlet, a channel
// raster, ends a path inside), so it keeps its 0 without being asked.
void divide_hillslopes(const Drainage& d, const std::vector<size_t>& main_inflow_of, Network& net) {
  const Grid<uint8_t>& code = d.code;
  const int ncols = code.ncols;
  for (size_t j = d.order.size(); j-- > 0;) {
    prefetch_along(d.order, j, -kAhead, net.strahler.v.data(), code.v.data(), net.subwta.v.data());
    const size_t i = d.order[j];
    if (is_channel(net, i)) continue;
    const size_t t = downstream(code, i);
    if (t == kNoRaster) continue;
    if (!is_channel(net, t)) {
      if (const uint32_t s = net.subwta[t]) net.subwta[i] = s;
      continue;
    }
    const Channel& ch = net.channels[link_of(net, t) - 1];
    SubareaType type;
    if (t != ch.head) {
      // The channel raster just upstream of t in the same channel.
      size_t up = kNoRaster;
      const int r = static_cast<int>(t / ncols), c = static_cast<int>(t % ncols);
      for (int k : d8::kNeighbourCodes) {
        const int nr = r + d8::kDr[k], nc = c + d8::kDc[k];
        if (!code.contains(nr, nc)) continue;
        const size_t n = code.index(nr, nc);
        if (code[n] == k && is_channel(net, n)) up = n;
      }
      type = bank(code, t, up, i);
    } else if (main_inflow_of[ch.index - 1] == kNoRaster) {
      type = kSourceArea;
    } else {
      type = bank(code, t, main_inflow_of[ch.index - 1], i);
    }
    net.subwta[i] = 10 * ch.index + type;
  }
  for (size_t i = 0; i < net.subwta.size(); ++i)
    if (net.subwta[i]) net.channels[link_of(net, i) - 1].area[net.subwta[i] % 10] += 1;
}

}  // namespace

Network trace_network(const Drainage& d, uint32_t threshold) {
  if (threshold < 1) threshold = 1;
  if (threshold > d.watershed_rasters)
    throw TerrainError("the channel threshold of " + std::to_string(threshold) +
                       " rasters exceeds the watershed of " + std::to_string(d.watershed_rasters) +
                       " rasters");
  Network net;
  net.threshold = threshold;
  net.strahler = Grid<uint8_t>(d.code.nrows, d.code.ncols, 0);
  net.subwta = Grid<uint32_t>(d.code.nrows, d.code.ncols, 0);
  mark_channel_rasters(d, threshold, net);
  const std::vector<size_t> main_inflow_of = follow_channels(d, net);
  join_channels(d.code, net);
  divide_hillslopes(d, main_inflow_of, net);
  return net;
}

}  // namespace terrain

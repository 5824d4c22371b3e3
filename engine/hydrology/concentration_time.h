// Concentration time at the bottom of a cell: the flow path split into sheet,
// shallow and channel flow for a headwater cell, channel flow alone below it.
#pragma once

#include <cstdint>

namespace stormcalc {

struct Run;

// Values of one concentration-time step (feet, ft/s, hours).
struct ConcentrationTime {
  float channel_length = 0;  // L, the whole flow path through the cell
  bool headwater = true;     // no source cells: the path starts as sheet flow
  float sheet_length = 0;
  float shallow_length = 0;
  float channel_segment = 0;  // part of L that runs in the channel
  float time_sheet = 0;       // 0 below a headwater cell, whose stored time is left alone
  float velocity_shallow_uncapped = 0;
  float velocity_shallow = 0;  // after the cap
  float time_shallow = 0;      // 0 below a headwater cell
  float width = 0;             // channel width
  float depth = 0;             // depth used in the hydraulic radius
  float hydraulic_radius = 0;
  float velocity_channel = 0;
  float time_channel = 0;
  float time_concentration = 0;
};

// Runs the step for a cell and stores the times in its RUNOFF_INFO; the
// concentration time also replaces upstream_time_concentration, ready for the
// receiving cell. `chan_length` is the caller's length for runs without
// geomorphic channels. A bad channel length stops the run at once with
// "ERROR: Channel segment length in column %d < 0.0"; a time or velocity
// without a bound stops it naming the cell.
ConcentrationTime wsdtr55_concentration_time(Run& run, int cell, float chan_length);

}  // namespace stormcalc

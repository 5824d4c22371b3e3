#pragma once
// netw.tab, the channel network table of the terrain program: 27 header lines, then per channel
// 24 free-format numbers (a record may run over several lines), then a line holding -1.

#include <string>

#include "raster/lookup.h"

namespace rillview {

inline constexpr int kNetwHeaderLines = 27;
inline constexpr int kNetwFieldsPerChannel = 24;

struct ChannelRecord {
  double chusr = 0;    // field 3: raster row of the channel's upstream end
  double chusc = 0;    // field 4: raster column of the upstream end
  double chdsr = 0;    // field 5: raster row of the downstream end
  double chdsc = 0;    // field 6: raster column of the downstream end
  double chindex = 0;  // field 16: channel index, names the channel and its subwatershed
};

// The first record of work_dir + "netw.tab" whose field 16 equals chindex. not_found when the table
// ends first: at its -1 terminator (a record whose field 1 is -1) or at the end of the file before
// a record starts. read_error when it cannot be opened, ends inside a record or holds a token that
// is not a number.
Lookup<ChannelRecord> find_channel(const std::string& work_dir, double chindex);

}  // namespace rillview

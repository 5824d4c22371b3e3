/*
 * Searches the channel table record by record, reading numbers as a stream because records are not
 * tied to lines.
 */
#include "raster/network_table.h"

#include <array>

#include "raster/item_reader.h"
#include "raster/text_source.h"

namespace rillview {

namespace {
constexpr double kTerminator = -1;
}

Lookup<ChannelRecord> find_channel(const std::string& work_dir, double chindex) {
  Lookup<ChannelRecord> result;
  TextSource source(work_dir + "netw.tab");
  if (!source.is_open()) {
    result.status = LookupStatus::read_error;
    return result;
  }
  for (int i = 0; i < kNetwHeaderLines; ++i) source.skip_line();
  NumberReader numbers(source);
  std::array<double, kNetwFieldsPerChannel> field{};
  for (;;) {
    // Checked only between records, so running out here means not found, while running out inside
    // a record is a read_error.
    if (numbers.at_end()) return result;  // not found
    for (int i = 0; i < kNetwFieldsPerChannel; ++i) {
      if (numbers.next(field[i]) != NumberStatus::ok) {
        result.status = LookupStatus::read_error;
        return result;
      }
      // Tested before field 2 is read, since the terminator has no further fields to fill a
      // record.
      if (i == 0 && field[0] == kTerminator) return result;  // not found
    }
    if (field[15] == chindex) {
      result.status = LookupStatus::found;
      result.record = {field[2], field[3], field[4], field[5], field[15]};
      return result;
    }
  }
}

}  // namespace rillview

#pragma once
// Single-value access to the binary rasters and the network code file. Every call opens its own
// file handle and closes it before returning, so a whole-raster read in progress is undisturbed.

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "raster/raster_state.h"

namespace rillview {

// Bytes of the header that precedes the cell values of a binary raster.
inline constexpr std::int64_t kRasterHeaderBytes = 5;
// Bytes of one record of ntgcod.dat: the code digit, CR, LF.
inline constexpr std::int64_t kNetworkCodeRecordBytes = 3;

// Width in bytes of one cell value: 1 when bnf (byte-sized values), else 4.
inline constexpr int value_width(bool bnf) {
  return bnf ? 1 : 4;
}

// 1-based byte position of the value of (current_row, current_col) in a binary raster of
// num_rows rows, stored column by column after the header: 6 + w * ((col - 1) * num_rows + row -
// 1).
std::int64_t firstbyte(int current_row, int current_col, bool bnf, int num_rows);
inline std::int64_t firstbyte(const RasterState& state, int current_row, int current_col,
                              bool bnf) {
  return firstbyte(current_row, current_col, bnf, state.num_rows);
}

// Opens file_name, reads the value at the 1-based byte position valnum (1 byte when bnf, 0..255,
// else a 4-byte signed little-endian value, as the terrain program writes its integers: land
// below sea level has a negative elevation) and closes the file. nullopt when the file cannot be
// opened or the value lies (partly) beyond its end; the caller decides what to show.
std::optional<std::int32_t> getvalrec(const std::string& file_name, std::int64_t valnum, bool bnf);

// Writes state.new_code as the first byte of record recnum (1-based) of work_dir + "ntgcod.dat",
// at byte (recnum - 1) * 3 + 1, leaving every other byte as it was; creates the file when it is
// missing. False when recnum < 1 or the file cannot be opened or written.
bool putval(const RasterState& state, std::int64_t recnum);

// putval for many records with one handle: opens (creating when missing) work_dir + "ntgcod.dat"
// once and writes new_code at each record given to put. A trace writes one record per raster, so
// it keeps the file open rather than opening it per raster.
class NetworkCodeWriter {
 public:
  explicit NetworkCodeWriter(const RasterState& state);
  bool is_open() const { return file_.is_open(); }
  // Writes the code byte of record recnum (1-based); false when recnum < 1 or the write failed.
  bool put(std::int64_t recnum);
  // Flushes and closes; false when anything written could not be stored.
  bool close();

 private:
  std::fstream file_;
  char code_;
  bool failed_ = false;
};

}  // namespace rillview

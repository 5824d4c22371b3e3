/*
 * Turns cell and record numbers into byte offsets and reads or writes single values there.
 * Positions from firstbyte are 1-based, and getvalrec takes them as they are and subtracts 1 for
 * the stream. putval is a NetworkCodeWriter used for one record.
 */
#include "raster/raster_access.h"

#include <array>
#include <fstream>

namespace rillview {

namespace {

constexpr std::int64_t kFirstValueByte = kRasterHeaderBytes + 1;  // 1-based

std::uint32_t little_endian(const std::array<unsigned char, 4>& b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

}  // namespace

std::int64_t firstbyte(int current_row, int current_col, bool bnf, int num_rows) {
  const std::int64_t w = value_width(bnf);
  // With 4-byte values and 100 rows, row 2 of column 3 gives 4 * (2 * 100 + 2 - 1) + 6 = 810. The
  // sum is 64-bit because the largest rasters pass 4 billion bytes.
  return w * ((static_cast<std::int64_t>(current_col) - 1) * num_rows + current_row - 1) +
         kFirstValueByte;
}

std::optional<std::int32_t> getvalrec(const std::string& file_name, std::int64_t valnum, bool bnf) {
  if (valnum < 1) return std::nullopt;
  std::ifstream file(file_name, std::ios::binary);
  if (!file) return std::nullopt;
  const int w = value_width(bnf);
  std::array<unsigned char, 4> bytes{};
  file.seekg(valnum - 1);
  file.read(reinterpret_cast<char*>(bytes.data()), w);
  // A value cut off by the end of the file counts as missing.
  if (!file || file.gcount() != w) return std::nullopt;
  return bnf ? std::int32_t{bytes[0]} : static_cast<std::int32_t>(little_endian(bytes));
}

// The code is copied here, so later changes to state.new_code do not affect this writer.
NetworkCodeWriter::NetworkCodeWriter(const RasterState& state) : code_(state.new_code) {
  const std::string path = state.work_dir + "ntgcod.dat";
  // in together with out keeps existing contents, but the open fails when the file is missing.
  file_.open(path, std::ios::in | std::ios::out | std::ios::binary);
  if (!file_.is_open()) {
    // Missing: create it empty, then open it for update as above.
    { std::ofstream create(path, std::ios::binary | std::ios::app); }
    file_.open(path, std::ios::in | std::ios::out | std::ios::binary);
  }
}

bool NetworkCodeWriter::put(std::int64_t recnum) {
  if (recnum < 1 || !file_.is_open() || failed_) return false;
  // Record 3 starts at offset 6; only its first byte is written.
  file_.seekp((recnum - 1) * kNetworkCodeRecordBytes);
  file_.put(code_);
  // Once a write fails, every later put is refused and close reports false.
  if (!file_) failed_ = true;
  return !failed_;
}

bool NetworkCodeWriter::close() {
  if (!file_.is_open()) return false;
  // Flushing first brings errors from buffered writes to light before the result is taken.
  file_.flush();
  const bool ok = !failed_ && static_cast<bool>(file_);
  file_.close();
  return ok;
}

bool putval(const RasterState& state, std::int64_t recnum) {
  if (recnum < 1) return false;
  NetworkCodeWriter writer(state);
  const bool written = writer.put(recnum);
  // close() stands first so that it runs even when put failed.
  return writer.close() && written;
}

}  // namespace rillview

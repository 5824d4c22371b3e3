/*
 * Turns the input box's text into a code digit, puts a digit into ntgcod.dat for every traced
 * raster, and copies that file over ntgcod.inp. The steps hand nothing to each other directly:
 * parsing returns its result, the writer is built from the state alone, and the copy reads
 * ntgcod.dat back from disk, so it has to run after a successful write.
 */
#include "query/network_codes.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "raster/messages.h"
#include "raster/numbers.h"
#include "raster/raster_access.h"
#include "raster/replace_file.h"

namespace rillview {

namespace {

constexpr int kLowestCode = 1;
constexpr int kHighestCode = 5;
constexpr double kLargestByte = 255;

}  // namespace

NewCode parse_new_code(const std::string& answer) {
  NewCode result;
  const auto number = parse_number(trim_blanks(answer));
  if (!number) return result;
  // Rounding precedes both range checks: 5.4 is accepted as 5, while 5.5 becomes 6 and -0.5
  // becomes zero, so both of these ask again instead of cancelling.
  const double whole = std::nearbyint(*number);  // halves to the even neighbour
  if (whole < 0 || whole > kLargestByte) return result;
  if (whole < kLowestCode || whole > kHighestCode) {
    result.answer = NewCodeAnswer::ask_again;
    return result;
  }
  result.answer = NewCodeAnswer::accepted;
  result.code = static_cast<char>('0' + static_cast<int>(whole));
  return result;
}

CodeWriteOutcome write_network_codes(const RasterState& state, std::span<const TraceEntry> trace) {
  CodeWriteOutcome outcome;
  const std::string path = state.work_dir + "ntgcod.dat";
  NetworkCodeWriter writer(state);
  bool written = writer.is_open();
  for (const TraceEntry& e : trace) {
    if (!written) break;
    // Records count from 1, row after row: with 100 columns, column 5 of row 3 is (3 - 1) * 100 +
    // 5 = 205.
    const std::int64_t recnum = (static_cast<std::int64_t>(e.row) - 1) * state.num_cols + e.col;
    written = writer.put(recnum);
  }
  // close() stands first so that it runs even after a failed put, and its own failure counts too.
  if (!writer.close() || !written) {
    outcome.message = unwritable_file_message(path);
    return outcome;
  }
  outcome.ok = true;
  return outcome;
}

CodeWriteOutcome copy_network_codes(const std::string& work_dir) {
  CodeWriteOutcome outcome;
  const std::string source_path = work_dir + "ntgcod.dat";
  const std::string target_path = work_dir + "ntgcod.inp";
  std::error_code error;
  std::ifstream source;
  if (std::filesystem::is_regular_file(source_path, error)) {
    source.open(source_path, std::ios::binary);
  }
  if (!source.is_open()) {
    outcome.message = "Error --- " + source_path + " not found! " + target_path + " is unchanged.";
    return outcome;
  }
  const bool copied = replace_file(target_path, [&](std::ostream& out) {
    // Inserting an empty buffer would set failbit although nothing went wrong.
    if (source.peek() != std::char_traits<char>::eof()) out << source.rdbuf();
    return !source.bad() && static_cast<bool>(out);
  });
  if (!copied) {
    outcome.message = unwritable_file_message(target_path) + " It is unchanged.";
    return outcome;
  }
  outcome.ok = true;
  return outcome;
}

}  // namespace rillview

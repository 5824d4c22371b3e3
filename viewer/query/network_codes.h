#pragma once
// Network code edits: the terrain program reads a code digit 1..5 per raster from ntgcod.inp. The
// viewer writes a new code into ntgcod.dat for every raster of one traced subwatershed and, at the
// end of that click, copies ntgcod.dat over ntgcod.inp.

#include <span>
#include <string>

#include "query/contributing_area.h"
#include "raster/raster_state.h"

namespace rillview {

inline constexpr const char* kNewCodePrompt =
    "Enter new code 1-5 and click on subwatershed to change";
inline constexpr const char* kNewCodeTitle = "NTGCOD.INP change";
inline constexpr const char* kNewCodeDefault = "1";
inline constexpr const char* kMsgActionCancelled = "Action Cancelled";

enum class NewCodeAnswer {
  accepted,   // code holds the digit's character, '1'..'5'
  ask_again,  // 0 or above 5: show the input box again
  cancelled,  // Cancel, empty, not a number, or outside 0..255: beep, kMsgActionCancelled
};

struct NewCode {
  NewCodeAnswer answer = NewCodeAnswer::cancelled;
  char code = 0;
};

// The answer of the input box as a whole number 0..255 (a fraction rounded to the nearest whole
// number, a half to the even one), then checked for 1..5.
NewCode parse_new_code(const std::string& answer);

struct CodeWriteOutcome {
  bool ok = false;
  std::string message;  // when not ok
};

// The putval step of a trace: state.new_code into record (row - 1) * num_cols + column of
// work_dir + "ntgcod.dat" for every traced raster, the other bytes untouched; the file is created
// when missing.
CodeWriteOutcome write_network_codes(const RasterState& state, std::span<const TraceEntry> trace);

// The end step of a code edit: work_dir + "ntgcod.dat" copied whole over work_dir +
// "ntgcod.inp" through a temporary in the same directory, so ntgcod.inp is never half-written.
// When ntgcod.dat is missing or cannot be read, ntgcod.inp is kept and the message says so.
CodeWriteOutcome copy_network_codes(const std::string& work_dir);

}  // namespace rillview

// The debug flag file DEBUG.FLG: verification-table switches A1-A6 on lines
// 8-13, section traces B1-B9 on lines 18-26, routine traces C1-C32 on lines
// 31-62. Each switch line is "word word number"; only the number counts.
#pragma once

#include <cstdio>

namespace stormcalc {

class Trace;

// Longest line piece of the flag file, its line end included.
inline constexpr std::size_t kDebugLineChars = 79;

// Resets the switch groups to their start values (A2 on, the rest off) and
// reads them from the file. A switch line without a number keeps its start
// value; a switch whose line is missing from a short file is off.
void read_debug_flags(Trace& trace, std::FILE* flags);

}  // namespace stormcalc

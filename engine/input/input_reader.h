// Reading the watershed input file into the run: the header of
// watershed-wide values and one block of lines per cell. The file is read a
// stretch at a time, and the cell blocks of a stretch are parsed by several
// threads (input_reader.cpp); what each line means is watershed_parser.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace stormcalc {

struct Run;

// Longest line piece of the data file, and of its two free-text lines.
inline constexpr std::size_t kDataLineChars = 148;
inline constexpr std::size_t kFreeTextChars = 98;

// Every cell block has at least six lines (three cell lines, three channel lines).
inline constexpr int kMinLinesPerCell = 6;

// The cell count of header line 5, read ahead of the run (0 when the header
// cannot be read). The file is left part-read: rewind before reading it again.
int32_t preview_cell_count(std::FILE* data);

// Reads the switches of the control line (line 2) only; rewind afterwards.
void read_control_line(Run& run, std::FILE* data);

// How the cell blocks are read; the records and the console are the same
// whatever the choice.
struct ReadOptions {
  int threads = 0;              // threads parsing the cells; 0: by the machine and the file
  std::size_t chunk_bytes = 0;  // text read at a time; 0: a few megabytes
};

// Reads the whole file from its start into run: header, switches, derived
// hydrograph factors, the cell records 1..N+1 and every cell block. Bad
// headers and a file that ends early stop the run with a message naming the
// data file (run.names.data).
void read_watershed(Run& run, std::FILE* data, const ReadOptions& options = {});

}  // namespace stormcalc

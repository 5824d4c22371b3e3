#pragma once
// The Kalvor reach and cell tables, read by fixed character columns of 8 characters per field:
// 6 header lines, a seventh line, then one reach or cell per line. Integer fields take the integer
// part of their leading numeric value; the others are the trimmed text as written.

#include <array>
#include <string>
#include <vector>

#include "raster/lookup.h"

namespace rillview {

inline constexpr int kKalvorHeaderLines = 6;
inline constexpr int kKalvorFieldWidth = 8;  // characters per field

struct ReachRecord {
  long long reach_id = 0;      // columns 1-8: the cell ID of a grid cell, or a channel's chindex
  long long receiving_id = 0;  // columns 9-16: 0 at the watershed outlet
  std::string area_text;       // columns 17-24: total drainage area, hectares
  std::string elevation_text;  // columns 25-32: reach outlet elevation, metres
  std::string length_text;     // columns 33-40: reach (channel) length, metres
  std::string slope_text;      // columns 41-48: reach slope, m/m
};

struct ReachTable {
  LookupStatus status = LookupStatus::not_found;  // found when the table could be read
  long long highest_cell_id = 0;                  // columns 1-8 of line 7
  std::vector<ReachRecord> reaches;               // every line from line 8 on, in table order
};

// Every reach of work_dir + "Kalvor_Reach.dat", for drawing the whole reach network. read_error
// when the file cannot be opened or has no line 7.
ReachTable read_reach_table(const std::string& work_dir);

inline constexpr int kFurtherCellFields = 7;

struct CellRecord {
  long long cell_id = 0;       // columns 1-8
  std::string area_text;       // columns 9-16: local drainage area, hectares
  std::string elevation_text;  // columns 17-24: cell elevation, metres
  std::string aspect_text;     // columns 25-32: cell aspect, degrees
  std::array<std::string, kFurtherCellFields> further;  // columns 33-88, not interpreted here
};

// The first reach line of work_dir + "Kalvor_Reach.dat" with the given ID.
Lookup<ReachRecord> find_reach(const std::string& work_dir, long long reach_id);

// The integer at columns 1-8 of line 7 of Kalvor_Reach.dat: the highest cell ID. read_error when
// the file cannot be opened or has no line 7.
Lookup<long long> read_highest_cell_id(const std::string& work_dir);

// The first cell line of work_dir + "Kalvor_Cell.dat" with the given ID; the scan ends at the
// watershed average line ("ws avg.:", any case, in columns 1-8) or the end of the file.
Lookup<CellRecord> find_cell(const std::string& work_dir, long long cell_id);

struct SubareaCells {
  LookupStatus status = LookupStatus::not_found;  // found when at least one line matched
  std::vector<CellRecord> cells;  // the first run of consecutive lines whose ID / 10 is the index
};

// The cells of the subwatershed of channel `chindex` (IDs 10 * chindex + t): the first run of
// consecutive cell lines with Int(ID / 10) = chindex, before the watershed average line.
SubareaCells read_subarea_cells(const std::string& work_dir, long long chindex);

// Field i (0-based) of a fixed-column line: characters 8i+1 .. 8i+8, blanks trimmed; empty when
// the line is shorter.
std::string fixed_field(const std::string& line, int index);

}  // namespace rillview

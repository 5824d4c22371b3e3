#pragma once
// What the main form's start-up and its change of working directory read: the terrain program's
// control file karvencnt.inp, the terminator of netw.tab and the grid origin in flowgraf.rpt.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "raster/float_grid.h"

namespace rillview {

// What the terrain program leaves in its working directory and the viewer or the model reads: no
// picture or subset is ever written over one of these. The demonstration pictures are not among
// them: they are pictures, which Save may replace.
inline constexpr std::array<std::string_view, 23> kProjectFiles = {
    "karvencnt.inp",   "netw.tab",         "flowgraf.rpt", "flovec.dat", "flovec.out",
    "relief.out",      "uparea.out",       "bound.out",    "bound.dat",  "agbound.out",
    "netw.out",        "netw.dat",         "subwta.out",   "subwta.dat", "cell.out",
    "Kalvor_Cell.dat", "Kalvor_Reach.dat", "ntgcod.dat",   "ntgcod.inp", "generated.txt",
    "relief.tif",      "subwta.tif",       "demo.inp"};

// Items of karvencnt.inp (counted from 1) that the viewer uses.
inline constexpr int kRowsItem = 53;
inline constexpr int kColsItem = 61;
inline constexpr int kResolutionItem = 88;  // reading stops after this one
// Largest row or column count a project may have (16-bit counts).
inline constexpr long long kMaxRasterCount = 32767;

struct ControlFile {
  bool opened = false;    // the file could be opened
  int items_read = 0;     // items read, at most kResolutionItem
  std::string rows_text;  // item 53, trimmed: for txtRows
  std::string cols_text;  // item 61, trimmed: for txtCols
  std::string
      resolution_text;  // item 88, trimmed: horizontal resolution, metres, for txtTorvameter
  long long rows = 0;   // integer part of item 53's leading numeric value
  long long cols = 0;   // integer part of item 61's leading numeric value

  // All three items were there.
  bool complete() const { return items_read >= kResolutionItem; }
  // Both counts lie in 1..32767.
  bool counts_in_range() const {
    return rows >= 1 && rows <= kMaxRasterCount && cols >= 1 && cols <= kMaxRasterCount;
  }
  // Opened, complete and with counts in range: the project can be sized from it.
  bool usable() const { return opened && complete() && counts_in_range(); }
};

// Reads path (work_dir + "karvencnt.inp") item by item up to item 88.
ControlFile read_control_file(const std::string& path);

// Reads path (work_dir + "netw.tab") item by item up to an item whose trimmed text is "-1".
// False when the file cannot be opened or has no such item.
bool netw_has_terminator(const std::string& path);

struct GridOrigin {
  bool ok = false;  // the file opened and began with two numbers
  double row = 2;   // grid_start_row: raster row where the Kalvor grid starts
  double col = 2;   // grid_start_col: raster column where the Kalvor grid starts
};

// The first two numbers of path (work_dir + "flowgraf.rpt").
GridOrigin read_grid_origin(const std::string& path);

// What the terrain generator's record of a project (work_dir + "generated.txt") says about it,
// when it is there: lines "raster size (m): 90.000" and "rasters per side of a Kalvor cell: 3".
struct ProjectStamp {
  std::string raster_size_text;        // empty when not given
  std::optional<int> pixels_per_cell;  // when given as a positive whole number
};
ProjectStamp read_project_stamp(const std::string& path);

// The raster size in metres that a boundary subset report carries: item 88 of karvencnt.inp when
// it is a positive number, else the stamp's, else fallback.
std::string project_raster_size(const ControlFile& control, const ProjectStamp& stamp,
                                const std::string& fallback);

// What a project needs from its working directory, read before anything of the viewer's state
// changes, so that a failure leaves the project shown whole.
struct ProjectRead {
  ControlFile control;
  ProjectStamp stamp;
  GridOrigin origin;
  FloatGrid value_grid;  // sized for the new counts, all 0
  FloatGrid flow_grid;
};

// Reads karvencnt.inp, generated.txt, netw.tab and flowgraf.rpt of work_dir and sizes the grids.
// False with failed_path naming the file that could not be used; grids that cannot be had fail
// like netw.tab, the file opened at that stage.
bool readProject(const std::string& work_dir, ProjectRead& out, std::string& failed_path);

}  // namespace rillview

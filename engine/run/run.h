// The state of one run: the watershed record, the cell table, switches, open
// files and traces. One Run is created by main and passed to every routine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/binary_record.h"
#include "run/cell_table.h"
#include "run/constants.h"
#include "run/output_file.h"
#include "run/records.h"
#include "run/sediment_state.h"
#include "run/trace.h"
#include "run/verification_state.h"

namespace stormcalc {

// Entries 1..5 by particle class, entry 6 the total; entry 0 unused.
inline constexpr int kErosionTableSize = 7;

struct Switches {
  // command line
  bool gis = false;                 // write the GIS results file
  bool source_accounting = false;   // command line or control line
  bool hydrograph_listing = false;  // write the hyd/imp increment listings
  int erosion_method = kErosionMethod;
  // control line of the data file
  int32_t error_check = 0;      // 1: data checks on, error.log created
  int32_t source_control = 0;   // second control value (1 turns source accounting on)
  int32_t binary_files = 0;     // non-zero: cell and routed hydrology files
  int32_t control_unused1 = 0;  // fourth and fifth values, not used
  int32_t control_unused2 = 0;
  int32_t pesticide_files = 0;  // non-zero: cell and routed pesticide files
};

// Names are the data file name with its last three characters replaced.
struct FileNames {
  std::string data;         // as given on the command line
  std::string results;      // nps
  std::string gis;          // gis
  std::string table[4];     // [1] vt1 water, [2] vt2 sediment, [3] vt3 chemical
  std::string hyd_listing;  // hydrograph increment listing
  std::string imp_listing;  // impoundment increment listing
  // binary record files, set when their switch is on (empty otherwise)
  std::string cell_hydrology;    // hyd
  std::string routed_hydrology;  // hyr
  std::string cell_source;       // src
  std::string routed_source;     // dep
  std::string cell_pesticide;    // pst
  std::string routed_pesticide;  // psr
  std::string error_log = "error.log";
  std::string debug_flags = "DEBUG.FLG";
};

struct OpenFiles {
  OutputFile results;
  OutputFile gis;
  OutputFile table[4];  // [1]..[3] verification tables
  OutputFile hyd_listing;
  OutputFile imp_listing;
  OutputFile cell_hydrology;
  OutputFile routed_hydrology;
  OutputFile cell_source;
  OutputFile routed_source;
  OutputFile cell_pesticide;
  OutputFile routed_pesticide;
  OutputFile error_log;
  bool writing_report = false;  // a report is being written to error_log
};

// How the reader and the results writer share out their work, 0 leaving the
// choice to them; the files and the console are the same whatever the values.
struct WorkSharing {
  int read_threads = 0;
  std::size_t read_chunk_bytes = 0;  // text read at a time
  unsigned write_threads = 0;
  int write_chunk_cells = 0;  // cells formatted as one piece of the sections
};

struct Run {
  int32_t num_cells = 0;
  // Slot 0 is never used, 1..N are the input cells in input order, N+1 is
  // the outside of the watershed.
  CellTable cells;
  int32_t outlet_cell = 0;             // table position of the outlet
  std::vector<SOURCE_CELL> sinkholes;  // cells without a receiving cell
  WATERSHED_INFO watershed;
  std::optional<PESTICIDE_DATA> pesticide;
  float watershed_upland_erosion[kErosionTableSize] = {};  // tons, cumulative by class
  float watershed_gully_erosion[kErosionTableSize] = {};   // tons by class, [6] total
  float outlet_sediment[kErosionTableSize] = {};           // tons by class, [6] total
  Switches switches;
  WorkSharing sharing;
  // Phase of the run, for the location line of a stop's report.
  const char* stage = "the start of the run";
  FileNames names;
  OpenFiles files;
  Trace trace;
  SedimentState sediment;
  BinaryRecords binary;
  VerificationState verification;

  COLLUMN_INFO& cell(int position) { return cells[static_cast<std::size_t>(position)]; }
  const COLLUMN_INFO& cell(int position) const { return cells[static_cast<std::size_t>(position)]; }
  // Table position of the outside of the watershed.
  int outside() const { return num_cells + 1; }
};

}  // namespace stormcalc

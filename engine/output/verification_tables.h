// Verification tables of small watersheds (suffixes vt1 water, vt2 sediment,
// vt3 chemicals): row labels on the left, one ten-character column per cell.
// The header is written when the table is switched on; the columns that the
// computations gathered in run.verification are added after the results
// output by writing the table again, whole, from memory.
#pragma once

#include <ctime>
#include <string>

#include "run/verification_state.h"

namespace stormcalc {

struct Run;

inline constexpr int kWaterTable = 1;
inline constexpr int kSedimentTable = 2;
inline constexpr int kChemicalTable = 3;

// The 24-character date and time of the page lines ("Thu Mar 16 09:05:03 2004").
std::string page_date(std::time_t when);

// Text of table 1..3 with the columns of cells 1..`columns` (0: the header
// alone). The sediment table gets the partition rows of cell 1.
std::string verification_table_text(const VerificationState& state, int table,
                                    const std::string& watershed, int columns);

// Writes the header of every table whose file the driver opened.
void write_table_headers(Run& run);

// Water values the driver completes before printing: the feedlot and pond
// areas as shares of the cell area, the peak rate per unit area, the runoff
// volume and the times in hours.
void complete_water_column(WaterTableColumn& column);

// Numbers the columns 1..N, completes the water columns and writes each open
// table whole with its columns, one progress line per cell; closes the files,
// which are put in place with the run's others when the run ends.
void write_verification_tables(Run& run);

}  // namespace stormcalc

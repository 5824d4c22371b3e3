// The six binary record files. Each append copies the run's in-memory record
// of its kind (run.binary, layouts in run/record_layouts.h) to the end of its
// file. A file is created at its first append, so a run that never writes a
// record leaves no file; the files with a header start with num_cells. A file
// that cannot be created or written ends the run with a message and status 1.
//
// The callers check the file's switch; an append whose file has no name (its
// switch was never turned on) writes nothing.
#pragma once

#include <cstdint>

namespace stormcalc {

struct Run;

// hyd: the cell hydrology record, and one impoundment record per pond after it.
void append_cell_hydrology(Run& run);
void append_cell_impoundment(Run& run);

// hyr, per routed cell: the head (pond count and 0), one point-source record
// per point source, one impoundment increment record per pond, then the
// routed hydrology record.
void append_routed_cell_head(Run& run, int32_t impoundment_count);
void append_point_source(Run& run);
void append_impoundment_increment(Run& run);
void append_routed_hydrology(Run& run);

// src and dep: the record is cleared to zero once written, for the next cell.
void append_cell_source(Run& run);
void append_routed_source(Run& run);

// pst and psr: one record per cell with pesticide.
void append_cell_pesticide(Run& run);
void append_routed_pesticide(Run& run);

}  // namespace stormcalc

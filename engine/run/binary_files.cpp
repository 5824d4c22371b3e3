/*
 * Appends fixed-size records from memory to the run's output files and opens a file only when its
 * first record is due. One small function per file pairs the run's handle with its name and tells
 * whether the cell count goes first. The append template hands that pair to ready, which opens the
 * file if needed, and then to write_bytes. Records land in the order of the calls, so a record
 * must be filled before its append and the order within a cell is up to the callers.
 */
#include "run/binary_files.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "run/output_file.h"
#include "run/record_layouts.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {

// Holds references, so the file that ready opens through a temporary RecordFile stays in the run
// for the next append.
struct RecordFile {
  OutputFile& file;
  const std::string& name;
  bool header;  // the file starts with num_cells
};

RecordFile cell_hydrology(Run& run) {
  return {run.files.cell_hydrology, run.names.cell_hydrology, true};
}
RecordFile routed_hydrology(Run& run) {
  return {run.files.routed_hydrology, run.names.routed_hydrology, true};
}
RecordFile cell_source(Run& run) {
  return {run.files.cell_source, run.names.cell_source, false};
}
RecordFile routed_source(Run& run) {
  return {run.files.routed_source, run.names.routed_source, false};
}
RecordFile cell_pesticide(Run& run) {
  return {run.files.cell_pesticide, run.names.cell_pesticide, true};
}
RecordFile routed_pesticide(Run& run) {
  return {run.files.routed_pesticide, run.names.routed_pesticide, true};
}

[[noreturn]] void stop_unwritable(Run& run, const std::string& name) {
  // Copied first, because building the message may call library functions that change errno.
  const int err = errno;
  stop_with_message(run, format_text("\nError: could not write output file [%s]: %s\n",
                                     name.c_str(), std::strerror(err)));
}

void write_bytes(Run& run, const RecordFile& f, const unsigned char* bytes, std::size_t size) {
  if (std::fwrite(bytes, 1, size, f.file.get()) != size) stop_unwritable(run, f.name);
}

// Opens the file at its first record. False when the file has no name.
bool ready(Run& run, const RecordFile& f) {
  if (f.file) return true;
  if (f.name.empty()) return false;
  f.file = create_output(run, f.name, "wb");
  // Reached only just after the file was opened, so the count is written once and must be final by
  // then. put_int stores the low byte first: 300 cells give 2C 01 00 00.
  if (f.header) {
    BinaryRecord<layout::kFieldBytes> head;
    head.put_int(0, run.num_cells);
    write_bytes(run, f, head.data(), head.size());
  }
  return true;
}

template <std::size_t Size>
void append(Run& run, const RecordFile& f, const BinaryRecord<Size>& record) {
  if (ready(run, f)) write_bytes(run, f, record.data(), record.size());
}

}  // namespace

void append_cell_hydrology(Run& run) {
  append(run, cell_hydrology(run), run.binary.cell_hydrology);
}

void append_cell_impoundment(Run& run) {
  append(run, cell_hydrology(run), run.binary.cell_impoundment);
}

void append_routed_cell_head(Run& run, int32_t impoundment_count) {
  namespace head = layout::routed_cell_head;
  BinaryRecord<head::kSize> record;
  record.put_int(head::kImpoundmentCount, impoundment_count);
  record.put_int(head::kZero, 0);
  append(run, routed_hydrology(run), record);
}

void append_point_source(Run& run) {
  append(run, routed_hydrology(run), run.binary.point_source);
}

void append_impoundment_increment(Run& run) {
  append(run, routed_hydrology(run), run.binary.impoundment_increment);
}

void append_routed_hydrology(Run& run) {
  append(run, routed_hydrology(run), run.binary.routed_hydrology);
}

void append_cell_source(Run& run) {
  append(run, cell_source(run), run.binary.cell_source);
  // Runs even when the file has no name, so a field the next cell does not set is 0 and not this
  // cell's value.
  run.binary.cell_source.clear();
}

void append_routed_source(Run& run) {
  append(run, routed_source(run), run.binary.routed_source);
  run.binary.routed_source.clear();
}

void append_cell_pesticide(Run& run) {
  append(run, cell_pesticide(run), run.binary.cell_pesticide);
}

void append_routed_pesticide(Run& run) {
  append(run, routed_pesticide(run), run.binary.routed_pesticide);
}

}  // namespace stormcalc

/*
 * Reads flowgraf.rpt either to find the record at one grid position or to tabulate positions by
 * cell ID. Both go through scan_report, which streams the file from its start and passes each
 * record to a callback. Its status says whether the callback ended the scan, and each caller reads
 * that differently: a match in the lookup, a bad ID in the tabulation.
 */
#include "raster/grid_report.h"

#include <array>
#include <cmath>
#include <new>
#include <stdexcept>

#include "raster/item_reader.h"
#include "raster/text_source.h"

namespace rillview {

namespace {

constexpr int kHeaderNumbers = 2;  // grid_start_row, grid_start_col

// Reads the report record by record, calling visit(record) for each until it returns false.
template <class Visit>
LookupStatus scan_report(const std::string& work_dir, Visit visit) {
  TextSource source(work_dir + "flowgraf.rpt");
  if (!source.is_open()) return LookupStatus::read_error;
  NumberReader numbers(source);
  double header = 0;
  for (int i = 0; i < kHeaderNumbers; ++i) {
    if (numbers.next(header) != NumberStatus::ok) return LookupStatus::read_error;
  }
  std::array<double, kGridCellFields> f{};
  // The end is tested only between records, so a record cut short is a read error.
  while (!numbers.at_end()) {
    for (double& value : f) {
      if (numbers.next(value) != NumberStatus::ok) return LookupStatus::read_error;
    }
    if (!visit(GridCellRecord{f[0], f[1], f[2], f[3], f[4]})) return LookupStatus::found;
  }
  return LookupStatus::not_found;
}

}  // namespace

Lookup<GridCellRecord> find_grid_cell(const std::string& work_dir, double grid_row,
                                      double grid_col) {
  Lookup<GridCellRecord> result;
  result.status = scan_report(work_dir, [&](const GridCellRecord& record) {
    // Positions are compared exactly, and the first match ends the reading.
    if (record.grid_row != grid_row || record.grid_col != grid_col) return true;
    result.record = record;
    return false;
  });
  return result;
}

GridCellPositions read_grid_cell_positions(const std::string& work_dir, long long max_cell_id) {
  GridCellPositions positions;
  if (max_cell_id < 0) {
    positions.status = LookupStatus::read_error;
    return positions;
  }
  bool bad_id = false;
  try {
    const LookupStatus status = scan_report(work_dir, [&](const GridCellRecord& record) {
      const double id = record.cell_id;
      // Tested before the cast to an index: -1, 2.5 and NaN all stop the scan here.
      if (id < 0 || id > static_cast<double>(max_cell_id) || id != std::floor(id)) {
        bad_id = true;
        return false;
      }
      // The tables grow with the report, so a wrong highest ID cannot cost a huge allocation.
      const auto index = static_cast<std::size_t>(id);
      if (index >= positions.grid_row.size()) {
        positions.grid_row.resize(index + 1, 0.0);
        positions.grid_col.resize(index + 1, 0.0);
      }
      // A repeated ID overwrites the earlier position, so its last record counts.
      positions.grid_row[index] = record.grid_row;
      positions.grid_col[index] = record.grid_col;
      return true;
    });
    // Here not_found is the good outcome, meaning that the report was read to its end.
    if (bad_id || status == LookupStatus::read_error) {
      positions = {LookupStatus::read_error, {}, {}};
      return positions;
    }
    // Pads the tables to cover every ID: with a highest ID of 10 and records up to 7, entries 8 to
    // 10 hold 0.
    positions.grid_row.resize(static_cast<std::size_t>(max_cell_id) + 1, 0.0);
    positions.grid_col.resize(static_cast<std::size_t>(max_cell_id) + 1, 0.0);
    positions.status = LookupStatus::found;
  } catch (const std::bad_alloc&) {
    positions = {LookupStatus::read_error, {}, {}};
  } catch (const std::length_error&) {
    positions = {LookupStatus::read_error, {}, {}};
  }
  return positions;
}

}  // namespace rillview

// Values gathered during a run for the verification tables of small
// watersheds, one column per cell: column 0 is the watershed, columns 1..9
// the cells. The computing routines store each row's value in the cell's
// column while they run; the table writer (output/verification_tables)
// prints the columns after the results output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stormcalc {

inline constexpr int kTableColumns = 10;
// Rows by particle class 1..5; entry 6 of the sediment rows is the total.
inline constexpr int kTableClasses = 5;
inline constexpr int kTableClassRows = kTableClasses + 1;

// Table 1, water. Filled by the reader (cell area, receiving cell, feedlot and
// pond areas), the concentration-time step (overland, shallow and channel
// values), cellcalc (drainage area and the hydrograph values) and routing
// (next routing cell); the driver completes the shares and units.
struct WaterTableColumn {
  int32_t cell_number = 0;
  float drainage_area = 0;          // acres, drainage area below the cell
  float total_cell_area = 0;        // acres
  float feedlot_area = 0;           // acres, later share of the cell area
  float impoundment_area = 0;       // acres, later share of the cell area
  int32_t receiving_cell = 0;       // receiving cell number
  int32_t next_routing_cell = 0;    // col_number of the first source cell
  float overland_length = 0;        // feet, sheet-flow length
  float overland_time = 0;          // hours
  float shallow_length = 0;         // feet
  float shallow_velocity = 0;       // ft/s
  float shallow_time = 0;           // hours
  float channel_width = 0;          // feet, top width
  float channel_depth = 0;          // feet, at bankfull
  float segment_length = 0;         // feet
  float channel_velocity = 0;       // ft/s
  float channel_time = 0;           // hours
  float time_concentration = 0;     // hours
  float peak_discharge = 0;         // cfs, flow below the cell
  float peak_rate = 0;              // inches/hour, completed from the peak discharge
  float runoff_volume = 0;          // acre-feet, completed from the runoff depth
  float runoff_depth = 0;           // inches, runoff out of the cell
  float average_peak = 0;           // cfs, (peak_in + flow below) / 2
  float average_runoff_volume = 0;  // acre-feet
  float peak_volume_share = 0;      // percent of the runoff, rising fraction x 100
  float time_to_peak = 0;           // seconds (Tp), hours once completed
  float time_to_base = 0;           // seconds (D), hours once completed
};

// Table 2, sediment from all sources, per particle class (results output).
struct SedimentClassRows {
  float upstream_amount = 0;           // tons
  float upstream_concentration = 0;    // lbs sediment per lbs water
  float in_cell_sources = 0;           // tons
  float downstream_amount = 0;         // tons
  float downstream_concentration = 0;  // lbs sediment per lbs water
};

// Tables 2a-2e, sediment transport of one class in one partition
// (hydrograph increment), from the transport step.
struct TransportPartition {
  float unit_discharge = 0;             // cfs/ft, Q / W
  float unit_capacity = 0;              // lbs/sec/ft, TC
  float upstream_unit_discharge = 0;    // lbs/sec/ft, q_in
  float downstream_unit_discharge = 0;  // lbs/sec/ft, q_out
  float deposition_number = 0;          // Nd
};

struct TransportRows {
  float proportionality = 0;                   // phi
  float fall_velocity = 0;                     // ft/s
  float segment_length = 0;                    // feet, L
  float capacity_factor = 0;                   // e_k
  std::vector<TransportPartition> partitions;  // partition p at [p - 1]

  // Partition p (1-based), added zero-filled when the cell has not reached it.
  TransportPartition& partition(int p) {
    if (static_cast<std::size_t>(p) > partitions.size()) {
      partitions.resize(static_cast<std::size_t>(p));
    }
    return partitions[static_cast<std::size_t>(p - 1)];
  }
  TransportPartition partition_or_zero(int p) const {
    if (p < 1 || static_cast<std::size_t>(p) > partitions.size()) return {};
    return partitions[static_cast<std::size_t>(p - 1)];
  }
};

struct SedimentTableColumn {
  int32_t cell_number = 0;
  int32_t partitions = 0;  // N, increments of the cell's own hydrograph (cellcalc)
  std::array<SedimentClassRows, kTableClassRows + 1> classes{};  // [1..5], [6] total
  std::array<TransportRows, kTableClasses + 1> transport{};      // [1..5]
};

// Table 3, chemicals. Pounds unless said.
struct NutrientRows {
  float decay_factor = 0;  // percent, dissolved (channel reduction)
  float dissolved_in = 0;
  float dissolved_local = 0;
  float dissolved_out = 0;
  float attached_in = 0;
  float attached_local = 0;
  float attached_out = 0;
  float total_in = 0;
  float total_local = 0;
  float total_out = 0;
  float enrichment_ratio = 0;
};

struct CodRows {
  float decay_factor = 0;  // percent
  float in_ppm = 0;
  float in_pounds = 0;
  float local_ppm = 0;
  float local_pounds = 0;
  float out_ppm = 0;
  float out_pounds = 0;
};

struct ChemicalTableColumn {
  int32_t cell_number = 0;
  NutrientRows nitrogen;
  NutrientRows phosphorus;
  NutrientRows pesticide;
  CodRows cod;
};

struct VerificationState {
  std::array<WaterTableColumn, kTableColumns> water{};
  std::array<SedimentTableColumn, kTableColumns> sediment{};
  std::array<ChemicalTableColumn, kTableColumns> chemical{};
  // Page line date of the run's tables, fixed when the headers are written.
  std::string date;

  // The column of `cell` when its table is on (`on`, the table's A switch)
  // and the cell has a column; nullptr otherwise.
  WaterTableColumn* water_column(bool on, int cell) { return pick(water, on, cell); }
  SedimentTableColumn* sediment_column(bool on, int cell) { return pick(sediment, on, cell); }
  ChemicalTableColumn* chemical_column(bool on, int cell) { return pick(chemical, on, cell); }

 private:
  template <typename Column>
  static Column* pick(std::array<Column, kTableColumns>& columns, bool on, int cell) {
    if (!on || cell < 1 || cell >= kTableColumns) return nullptr;
    return &columns[static_cast<std::size_t>(cell)];
  }
};

}  // namespace stormcalc

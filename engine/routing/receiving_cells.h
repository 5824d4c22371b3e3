// Receiving-cell map: a cell names the cell it drains into by cell number and
// subdivision code; the map turns that reference into a table position, with
// 0 for "no receiving cell" and N + 1 for the outside of the watershed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "run/records.h"
#include "run/run.h"

namespace stormcalc {

// A cell key is cell number x 1000 + three-digit subdivision code; the cell
// table is in ascending key order. Keys are 64-bit so that large cell numbers
// cannot overflow.
inline constexpr int64_t kKeysPerCellNumber = 1000;

inline int64_t cell_key(const COLLUMN_INFO& c) {
  return static_cast<int64_t>(c.col_number) * kKeysPerCellNumber + c.cell_division;
}
inline int64_t receiving_key(const COLLUMN_INFO& c) {
  return static_cast<int64_t>(c.rec_cell) * kKeysPerCellNumber + c.rec_cell_division;
}

// How a receiving reference was resolved; the two problem outcomes carry the
// console message of the key search.
enum class ReceivingOutcome : int8_t {
  kResolved,    // a position (0 for key 0, N + 1 beyond the last key, or a cell)
  kNotFound,    // "PROBLEM error or cannot find source cell"
  kOutOfRange,  // below the first key: "PROBLEM"
};

struct ReceivingLookup {
  int32_t position = 0;  // 0, 1..N or N + 1
  ReceivingOutcome outcome = ReceivingOutcome::kResolved;
};

// Binary search of positions 1..N for `key`, without console output.
// The position is 0 unless the key was found.
ReceivingLookup search_key(const Run& run, int64_t key);

// The key search as the routines see it: prints the search's message when the
// key is missing or out of range and returns the position found, else 0.
int key_search(Run& run, int64_t key);

// Resolves cell `cell`'s receiving reference without side effects. A key that
// matches no cell (between the first and last key, or below the first) gives
// position 0: the cell is treated as having no receiving cell rather than
// draining into whichever cell the search probed last.
ReceivingLookup look_up_receiving(const Run& run, int cell);

// Routine-trace switch of RCLMAP.
inline constexpr int kRclmapTrace = 21;

// Stores a resolved lookup as `rec_cell_position` of cell `cell`, printing the
// search's message and the RCLMAP trace exactly as a fresh map run would.
void apply_receiving(Run& run, int cell, ReceivingLookup lookup);

// Sets `rec_cell_position` of cell `cell` from its receiving reference.
void RCLMAP(Run& run, int cell);

// The receiving references of every cell resolved once, so that the loops
// and the overland walk re-map a cell without searching again. The keys do
// not change during the loops, so every re-map gives the same position.
class ReceivingMap {
 public:
  explicit ReceivingMap(const Run& run);
  ReceivingLookup lookup(int cell) const;
  // RCLMAP of cell `cell` from the remembered lookup. The loops re-map every
  // cell they pass, so a resolved position without the routine trace is
  // stored here, without the call.
  void map(Run& run, int cell) const {
    const int32_t code = coded_[static_cast<std::size_t>(cell)];
    if (code >= 0 && !run.trace.c(kRclmapTrace)) {
      run.cell(cell).rec_cell_position = code;
      return;
    }
    apply_receiving(run, cell, lookup(cell));
  }

 private:
  // Position, or a negative code for a problem outcome (whose position is 0).
  std::vector<int32_t> coded_;
};

// The cell keys of positions 1..N in one compact array (entry 0 unused), and
// the key search over it. It gives exactly what search_key gives on the cell
// table: when the keys rise strictly the key is found by a search outward
// from a starting position (a receiving cell is nearly always close to its
// cell), and otherwise by the same bisection, probe for probe.
class KeyIndex {
 public:
  // `keys` holds the cell keys of positions 1..N, entry 0 unused.
  explicit KeyIndex(std::vector<int64_t> keys);
  // search_key(run, key); `near` is a position to start looking from.
  ReceivingLookup search(int64_t key, int near) const;
  int64_t last_key() const { return keys_.back(); }

 private:
  ReceivingLookup bisect(int64_t key) const;
  std::vector<int64_t> keys_;
  bool strictly_rising_ = true;
};

}  // namespace stormcalc

#include "routing/receiving_cells.h"

#include "run/run.h"

namespace stormcalc {

namespace {

constexpr int32_t kCodedNotFound = -1;
constexpr int32_t kCodedOutOfRange = -2;

void print_search_message(const Run& run, ReceivingOutcome outcome) {
  if (outcome == ReceivingOutcome::kNotFound) {
    run.trace.print("PROBLEM error or cannot find source cell");
  } else if (outcome == ReceivingOutcome::kOutOfRange) {
    run.trace.print("PROBLEM");
  }
}

}  // namespace

ReceivingLookup search_key(const Run& run, int64_t key) {
  const int n = run.num_cells;
  if (n < 1) return {0, ReceivingOutcome::kOutOfRange};
  if (key > cell_key(run.cell(n)) || key < cell_key(run.cell(1))) {
    return {0, ReceivingOutcome::kOutOfRange};
  }
  int lo = 1;
  int hi = n;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int64_t probe = cell_key(run.cell(mid));
    if (probe == key) return {mid, ReceivingOutcome::kResolved};
    if (key < probe) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return {0, ReceivingOutcome::kNotFound};
}

int key_search(Run& run, int64_t key) {
  const ReceivingLookup found = search_key(run, key);
  print_search_message(run, found.outcome);
  return found.position;
}

ReceivingLookup look_up_receiving(const Run& run, int cell) {
  const int64_t key = receiving_key(run.cell(cell));
  if (key == 0) return {0, ReceivingOutcome::kResolved};
  if (key > cell_key(run.cell(run.num_cells))) return {run.outside(), ReceivingOutcome::kResolved};
  return search_key(run, key);
}

void apply_receiving(Run& run, int cell, ReceivingLookup lookup) {
  print_search_message(run, lookup.outcome);
  run.cell(cell).rec_cell_position = lookup.position;
  if (run.trace.c(21)) {
    run.trace.print("RCLMAP routine: \n");
    run.trace.print("   Input:  %d...col_number\n", cell);
    run.trace.print("   Output: %d...rec_cell_position\n", run.cell(cell).rec_cell_position);
  }
}

void RCLMAP(Run& run, int cell) {
  apply_receiving(run, cell, look_up_receiving(run, cell));
}

ReceivingMap::ReceivingMap(const Run& run) : coded_(static_cast<std::size_t>(run.num_cells) + 1) {
  for (int i = 1; i <= run.num_cells; ++i) {
    const ReceivingLookup found = look_up_receiving(run, i);
    int32_t& code = coded_[static_cast<std::size_t>(i)];
    switch (found.outcome) {
      case ReceivingOutcome::kResolved:
        code = found.position;
        break;
      case ReceivingOutcome::kNotFound:
        code = kCodedNotFound;
        break;
      case ReceivingOutcome::kOutOfRange:
        code = kCodedOutOfRange;
        break;
    }
  }
}

ReceivingLookup ReceivingMap::lookup(int cell) const {
  const int32_t code = coded_[static_cast<std::size_t>(cell)];
  if (code == kCodedNotFound) return {0, ReceivingOutcome::kNotFound};
  if (code == kCodedOutOfRange) return {0, ReceivingOutcome::kOutOfRange};
  return {code, ReceivingOutcome::kResolved};
}

}  // namespace stormcalc

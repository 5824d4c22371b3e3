/*
 * Turns a cell's receiving reference into a table position, by two routes that must agree.
 * look_up_receiving searches the cell table itself, while ReceivingMap copies the keys into a
 * KeyIndex, resolves each cell once and keeps the answers as integer codes. On both routes
 * apply_receiving can print the message and store the position. The searches rely on ascending
 * keys, and a map keeps the keys and cell count it was built with, so it has to be built after
 * both are final.
 */
#include "routing/receiving_cells.h"

#include <algorithm>
#include <utility>

#include "run/run.h"

namespace stormcalc {

namespace {

// Negative, because 0 and up are positions: ReceivingMap::map stores a code of 0 or more directly
// and sends these through apply_receiving, which prints the message.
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
  // Testing the range first separates a gap inside the table from a key beyond it: with keys 1000,
  // 2000 and 3000, key 2001 ends as kNotFound but key 3001 as kOutOfRange.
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
  // Key 0 and keys beyond the last are settled before the search, which would report them as
  // problems when they fall outside the table's range.
  if (key == 0) return {0, ReceivingOutcome::kResolved};
  if (key > cell_key(run.cell(run.num_cells))) return {run.outside(), ReceivingOutcome::kResolved};
  return search_key(run, key);
}

void apply_receiving(Run& run, int cell, ReceivingLookup lookup) {
  print_search_message(run, lookup.outcome);
  run.cell(cell).rec_cell_position = lookup.position;
  if (run.trace.c(kRclmapTrace)) {
    run.trace.print("RCLMAP routine: \n");
    run.trace.print("   Input:  %d...col_number\n", cell);
    run.trace.print("   Output: %d...rec_cell_position\n", run.cell(cell).rec_cell_position);
  }
}

void RCLMAP(Run& run, int cell) {
  apply_receiving(run, cell, look_up_receiving(run, cell));
}

KeyIndex::KeyIndex(std::vector<int64_t> keys) : keys_(std::move(keys)) {
  if (keys_.empty()) keys_.push_back(0);
  // Equal neighbours clear the flag too. Which of two duplicates is found depends on the order of
  // the probes, so only the plain bisection then matches search_key.
  for (std::size_t i = 2; i < keys_.size(); ++i) {
    if (keys_[i] <= keys_[i - 1]) strictly_rising_ = false;
  }
}

ReceivingLookup KeyIndex::bisect(int64_t key) const {
  int lo = 1;
  int hi = static_cast<int>(keys_.size()) - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int64_t probe = keys_[static_cast<std::size_t>(mid)];
    if (probe == key) return {mid, ReceivingOutcome::kResolved};
    if (key < probe) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return {0, ReceivingOutcome::kNotFound};
}

ReceivingLookup KeyIndex::search(int64_t key, int near) const {
  const int n = static_cast<int>(keys_.size()) - 1;
  if (n < 1) return {0, ReceivingOutcome::kOutOfRange};
  if (key > keys_[static_cast<std::size_t>(n)] || key < keys_[1]) {
    return {0, ReceivingOutcome::kOutOfRange};
  }
  if (!strictly_rising_) return bisect(key);
  // Keys that rise strictly hold each key at most once, so any search finds
  // the one position the bisection would. Gallop from `near` to a bracket
  // [lo, hi] holding the key, then bisect inside it.
  const auto at = [&](int pos) { return keys_[static_cast<std::size_t>(pos)]; };
  // ReceivingMap passes i + 1, which is N + 1 for the last cell, so the start is clamped into the
  // table.
  int pos = std::clamp(near, 1, n);
  int lo = pos;
  int hi = pos;
  if (at(pos) < key) {
    // The bracket moves up and doubles, dropping positions already known to be too low. From near
    // = 5 with the key at 12 and n = 20 it goes [6,6], [7,8], [9,12] and stops. The range test
    // above guarantees that it ends at a key not below the wanted one.
    for (int step = 1; hi < n && at(hi) < key; step *= 2) {
      lo = hi + 1;
      hi = std::min(n, hi + step);
    }
  } else if (at(pos) > key) {
    for (int step = 1; lo > 1 && at(lo) > key; step *= 2) {
      hi = lo - 1;
      lo = std::max(1, lo - step);
    }
  }
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (at(mid) == key) return {mid, ReceivingOutcome::kResolved};
    if (key < at(mid)) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return {0, ReceivingOutcome::kNotFound};
}

ReceivingMap::ReceivingMap(const Run& run) : coded_(static_cast<std::size_t>(run.num_cells) + 1) {
  // Both keys of a cell sit in the first bytes of its record: one pass over
  // the table collects them.
  const std::size_t n = static_cast<std::size_t>(std::max(run.num_cells, 0));
  std::vector<int64_t> keys(n + 1);
  std::vector<int64_t> receiving(n + 1);
  for (std::size_t i = 1; i <= n; ++i) {
    const COLLUMN_INFO& c = run.cells[i];
    keys[i] = cell_key(c);
    receiving[i] = receiving_key(c);
  }
  const KeyIndex index(std::move(keys));
  for (int i = 1; i <= run.num_cells; ++i) {
    const int64_t key = receiving[static_cast<std::size_t>(i)];
    ReceivingLookup found;
    if (key == 0) {
      // These branches keep the order of look_up_receiving; a change to one has to be made in the
      // other.
      found = {0, ReceivingOutcome::kResolved};
    } else if (key > index.last_key()) {
      found = {run.outside(), ReceivingOutcome::kResolved};
    } else {
      found = index.search(key, i + 1);
    }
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

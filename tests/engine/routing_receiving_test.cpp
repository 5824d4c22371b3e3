// Receiving-cell map and source-cell lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "routing/receiving_cells.h"
#include "routing/source_cells.h"
#include "run/run.h"
#include "run/storage.h"

namespace stormcalc {
namespace {

using testing::Console;

struct Key {
  int number;
  int division;
};

// A table of cells in ascending key order.
void make_table(Run& run, const std::vector<Key>& keys) {
  create_cell_records(run, static_cast<int>(keys.size()));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    run.cell(static_cast<int>(i) + 1).col_number = keys[i].number;
    run.cell(static_cast<int>(i) + 1).cell_division = keys[i].division;
  }
}

struct MapCase {
  const char* what;
  Key receiving;
  int position;
  const char* message;
};

TEST(ReceivingMap, ResolvesReferencesToPositions) {
  stormcalc::Run run;
  // Positions 1..6; the last key is 240000.
  make_table(run, {{1, 0}, {2, 0}, {3, 100}, {3, 200}, {5, 0}, {240, 0}});
  const MapCase cases[] = {
      {"no receiving cell", {0, 0}, 0, ""},
      {"beyond the last key drains outside", {250, 0}, 7, ""},
      {"just beyond the last key", {240, 1}, 7, ""},
      {"below the first key", {0, 3}, 0, "PROBLEM"},
      {"a subdivided cell", {3, 200}, 4, ""},
      {"the last cell", {240, 0}, 6, ""},
      {"the first cell", {1, 0}, 1, ""},
      // Between the first and last key but no such cell: no receiving cell,
      // never the position the search probed last.
      {"missing cell inside the range", {4, 0}, 0, "PROBLEM error or cannot find source cell"},
      {"missing subdivision", {3, 300}, 0, "PROBLEM error or cannot find source cell"},
  };
  Console console(run);
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.what);
    run.cell(2).rec_cell = c.receiving.number;
    run.cell(2).rec_cell_division = c.receiving.division;
    run.cell(2).rec_cell_position = 3;  // stale value from an earlier map
    RCLMAP(run, 2);
    EXPECT_EQ(run.cell(2).rec_cell_position, c.position);
    EXPECT_EQ(console.take(), c.message);

    // The remembered map gives the same position and the same console text.
    ReceivingMap map(run);
    EXPECT_EQ(console.take(), "");
    run.cell(2).rec_cell_position = 3;
    map.map(run, 2);
    EXPECT_EQ(run.cell(2).rec_cell_position, c.position);
    EXPECT_EQ(console.take(), c.message);
  }
}

// Whatever order the keys are in, the remembered map resolves a reference as
// the search over the cell table does, probe for probe.
TEST(ReceivingMap, AgreesWithTheTableSearchWhateverTheKeyOrder) {
  struct Table {
    const char* what;
    std::vector<Key> keys;
  };
  const Table tables[] = {
      {"rising", {{1, 0}, {2, 0}, {3, 100}, {5, 0}, {9, 0}}},
      {"out of order", {{1, 0}, {5, 0}, {2, 0}, {3, 100}, {9, 0}}},
      {"a key twice", {{1, 0}, {2, 0}, {2, 0}, {5, 0}, {9, 0}}},
      {"falling", {{9, 0}, {5, 0}, {3, 100}, {2, 0}, {1, 0}}},
  };
  const Key references[] = {{0, 0}, {1, 0}, {2, 0}, {3, 100}, {4, 0}, {5, 0}, {9, 0}, {10, 0}};
  for (const Table& t : tables) {
    SCOPED_TRACE(t.what);
    stormcalc::Run run;
    make_table(run, t.keys);
    for (const Key& ref : references) {
      SCOPED_TRACE(ref.number);
      for (int i = 1; i <= run.num_cells; ++i) {
        run.cell(i).rec_cell = ref.number;
        run.cell(i).rec_cell_division = ref.division;
      }
      const ReceivingMap map(run);
      for (int i = 1; i <= run.num_cells; ++i) {
        const ReceivingLookup expected = look_up_receiving(run, i);
        const ReceivingLookup found = map.lookup(i);
        EXPECT_EQ(found.position, expected.position) << "cell " << i;
        EXPECT_EQ(found.outcome, expected.outcome) << "cell " << i;
      }
    }
  }
}

TEST(ReceivingMap, KeySearchReportsAndReturnsZeroWhenMissing) {
  stormcalc::Run run;
  make_table(run, {{10, 0}, {20, 0}, {30, 0}, {40, 0}});
  Console console(run);
  EXPECT_EQ(key_search(run, 30000), 3);
  EXPECT_EQ(key_search(run, 25000), 0);
  EXPECT_EQ(key_search(run, 5000), 0);
  EXPECT_EQ(key_search(run, 45000), 0);
  EXPECT_EQ(console.take(), "PROBLEM error or cannot find source cellPROBLEMPROBLEM");
}

TEST(ReceivingMap, LargeCellNumbersDoNotOverflowTheKey) {
  stormcalc::Run run;
  make_table(run, {{2000000, 0}, {2500000, 0}, {3000000, 0}});
  run.cell(1).rec_cell = 2500000;
  RCLMAP(run, 1);
  EXPECT_EQ(run.cell(1).rec_cell_position, 2);
}

TEST(ReceivingMap, TraceShowsCellAndPosition) {
  stormcalc::Run run;
  make_table(run, {{1, 0}, {2, 0}});
  run.cell(1).rec_cell = 2;
  run.trace.set_c(21, 1);
  Console console(run);
  RCLMAP(run, 1);
  EXPECT_EQ(console.take(),
            "RCLMAP routine: \n"
            "   Input:  1...col_number\n"
            "   Output: 2...rec_cell_position\n");
}

// Sets the receiving positions directly, as the loops leave them.
void set_positions(Run& run, const std::vector<int>& positions) {
  create_cell_records(run, static_cast<int>(positions.size()));
  for (std::size_t i = 0; i < positions.size(); ++i) {
    run.cell(static_cast<int>(i) + 1).rec_cell_position = positions[i];
  }
}

std::vector<int> positions_of(const std::vector<SOURCE_CELL>& list) {
  std::vector<int> out;
  for (const SOURCE_CELL& s : list) out.push_back(s.position);
  return out;
}

TEST(SourceCells, InvertsTheMapInAscendingOrder) {
  stormcalc::Run run;
  // Cells 3, 5 and 9 drain into 10; 1 and 7 are sinkholes; 4 and 8 drain out.
  set_positions(run, {0, 3, 10, 2, 10, 4, 0, 11, 10, 11});
  const int outlet = SRC_CELLS(run, 10);
  EXPECT_EQ(outlet, 10);  // the last cell draining outside wins
  EXPECT_EQ(positions_of(run.cell(10).source_cells), (std::vector<int>{3, 5, 9}));
  EXPECT_EQ(positions_of(run.cell(3).source_cells), (std::vector<int>{2}));
  EXPECT_EQ(positions_of(run.cell(2).source_cells), (std::vector<int>{4}));
  EXPECT_EQ(positions_of(run.cell(4).source_cells), (std::vector<int>{6}));
  EXPECT_TRUE(run.cell(11).source_cells.empty());  // the outside keeps no list
  EXPECT_EQ(positions_of(run.sinkholes), (std::vector<int>{1, 7}));

  // A second build replaces the lists instead of doubling them.
  SRC_CELLS(run, 10);
  EXPECT_EQ(positions_of(run.cell(10).source_cells), (std::vector<int>{3, 5, 9}));
  EXPECT_EQ(positions_of(run.sinkholes), (std::vector<int>{1, 7}));

  // A build over fewer cells empties the lists beyond them too, and a cell
  // that no longer receives loses its list.
  run.cell(4).rec_cell_position = 0;
  EXPECT_EQ(SRC_CELLS(run, 5), 5);                 // 3 and 5 drain into 10, beyond the five
  EXPECT_TRUE(run.cell(2).source_cells.empty());   // 4 is now a sinkhole
  EXPECT_TRUE(run.cell(4).source_cells.empty());   // its source 6 is beyond
  EXPECT_TRUE(run.cell(10).source_cells.empty());  // itself beyond
  EXPECT_EQ(positions_of(run.cell(3).source_cells), (std::vector<int>{2}));
  EXPECT_EQ(positions_of(run.sinkholes), (std::vector<int>{1, 4}));
}

TEST(SourceCells, WithoutAnOutsideDrainRoutingStartsAtCellOne) {
  stormcalc::Run run;
  set_positions(run, {2, 3, 0});
  run.trace.set_c(27, 1);
  Console console(run);
  EXPECT_EQ(SRC_CELLS(run, 3), 1);
  EXPECT_EQ(console.take(),
            "SRC_CELLS routine: \n"
            "   Input:  3...col_number\n"
            "   Output: 1...outlet_cell\n");
  EXPECT_EQ(positions_of(run.sinkholes), (std::vector<int>{3}));
}

}  // namespace
}  // namespace stormcalc

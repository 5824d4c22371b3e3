#include <gtest/gtest.h>

#include <sstream>

#include "run/cell_table.h"
#include "run/run.h"
#include "run/stop.h"
#include "run/storage.h"

namespace stormcalc {
namespace {

TEST(CellRecords, CreatesTableWithOutsideCellAllZero) {
  stormcalc::Run run;  // qualified: gtest fixtures have a member Run()
  create_cell_records(run, 4);
  ASSERT_EQ(run.cells.size(), 6u);
  EXPECT_EQ(run.num_cells, 4);
  EXPECT_EQ(run.outside(), 5);
  const COLLUMN_INFO& outside = run.cell(5);
  EXPECT_EQ(outside.col_number, 0);
  EXPECT_EQ(outside.routing.volume_in, 0.0);
  EXPECT_TRUE(outside.feedlots.empty());
  EXPECT_TRUE(outside.source_cells.empty());
  EXPECT_FALSE(outside.feedlot_totals.has_value());
}

// Huge pages are asked for over no more of the table than free blocks of
// 2 MiB (order 9) and 4 MiB (order 10) would hold.
TEST(CellRecords, FreeHugePageBytesCountsBlocksOfOrderNineAndAbove) {
  struct Case {
    const char* name;
    const char* text;
    std::size_t bytes;
  };
  const std::size_t mib = std::size_t{1} << 20;
  const Case cases[] = {
      {"zones summed",
       "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1"
       "      3 \n"
       "Node 0, zone   Normal  23675  14012  11204   4075   1577    817    362    349    190     98"
       "    703 \n",
       (1 * 2 + 3 * 4 + 98 * 2 + 703 * 4) * mib},
      {"small blocks only", "Node 0, zone Normal 900 800 700 600 500 400 300 200 100\n", 0},
      {"nothing readable", "", 0},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    EXPECT_EQ(free_huge_page_bytes(in), c.bytes) << c.name;
  }
}

}  // namespace
}  // namespace stormcalc

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace stormcalc

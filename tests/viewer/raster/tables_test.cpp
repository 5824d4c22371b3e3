#include <gtest/gtest.h>

#include <string>

#include "raster/grid_report.h"
#include "raster/kalvor_tables.h"
#include "raster/network_table.h"
#include "raster/subwatershed_code.h"
#include "scratch_dir.h"

namespace rillview {
namespace {

using Tables = testing::ScratchDir;

// A netw.tab: 27 header lines, then the records as given, then the terminator line.
std::string netw(const std::string& records, const std::string& terminator = "-1\n") {
  std::string text;
  for (int i = 1; i <= kNetwHeaderLines; ++i) text += "header line " + std::to_string(i) + "\n";
  return text + records + terminator;
}

// 24 fields of a channel: field i is 100 * chindex + i, except field 16 = chindex.
std::string channel(int chindex, const char* split = " ") {
  std::string text;
  for (int i = 1; i <= kNetwFieldsPerChannel; ++i) {
    text += std::to_string(i == 16 ? chindex : 100 * chindex + i);
    text += i == 12 ? split : " ";
  }
  return text + "\n";
}

TEST_F(Tables, ChannelRecordFoundOverLineBreaks) {
  // The second record runs over two lines.
  write("netw.tab", netw(channel(3) + channel(7, "\r\n") + channel(9)));
  const Lookup<ChannelRecord> found = find_channel(dir(), 7);
  ASSERT_EQ(found.status, LookupStatus::found);
  EXPECT_EQ(found.record.chusr, 703);
  EXPECT_EQ(found.record.chusc, 704);
  EXPECT_EQ(found.record.chdsr, 705);
  EXPECT_EQ(found.record.chdsc, 706);
  EXPECT_EQ(found.record.chindex, 7);
  EXPECT_TRUE(find_channel(dir(), 9).found());
}

TEST_F(Tables, ChannelLookupFailures) {
  struct Case {
    const char* name;
    std::string text;
    LookupStatus status;
  };
  const Case cases[] = {
      {"missing index, table ends at -1", netw(channel(3)), LookupStatus::not_found},
      {"no terminator", netw(channel(3), ""), LookupStatus::not_found},
      {"header only", netw("", ""), LookupStatus::not_found},
      {"empty file", "", LookupStatus::not_found},
      {"record cut short", netw(channel(3).substr(0, 20), ""), LookupStatus::read_error},
      {"garbage in a record", netw("1 2 x" + channel(5)), LookupStatus::read_error},
      {"binary bytes", netw(std::string("\x00\x01\x02", 3)), LookupStatus::read_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("netw.tab", c.text);
    EXPECT_EQ(find_channel(dir(), 5).status, c.status);
  }
  EXPECT_EQ(find_channel(dir() + "missing/", 5).status, LookupStatus::read_error);
}

TEST_F(Tables, GridCellRecords) {
  write("flowgraf.rpt", "2 2\n 1 1 1 5 6\n 2 1 2\n 7 8\n 3 2 1 9 10\n");
  const Lookup<GridCellRecord> cell = find_grid_cell(dir(), 1, 2);  // record over two lines
  ASSERT_TRUE(cell.found());
  EXPECT_EQ(cell.record.cell_id, 2);
  EXPECT_EQ(cell.record.outlet_row, 7);
  EXPECT_EQ(cell.record.outlet_col, 8);
  EXPECT_EQ(find_grid_cell(dir(), 2, 1).record.cell_id, 3);
  EXPECT_EQ(find_grid_cell(dir(), 3, 3).status, LookupStatus::not_found);

  const GridCellPositions positions = read_grid_cell_positions(dir(), 4);
  ASSERT_EQ(positions.status, LookupStatus::found);
  EXPECT_EQ(positions.grid_row, (std::vector<double>{0, 1, 1, 2, 0}));
  EXPECT_EQ(positions.grid_col, (std::vector<double>{0, 1, 2, 1, 0}));
  // An ID beyond the tables the reach table announces.
  EXPECT_EQ(read_grid_cell_positions(dir(), 2).status, LookupStatus::read_error);

  for (const char* bad : {"2 2\n1 1 1 5\n", "2 2\n1 1 x 5 6\n", "2\n", ""}) {
    SCOPED_TRACE(bad);
    write("flowgraf.rpt", bad);
    EXPECT_EQ(find_grid_cell(dir(), 1, 1).status, LookupStatus::read_error);
    EXPECT_EQ(read_grid_cell_positions(dir(), 4).status, LookupStatus::read_error);
  }
  EXPECT_EQ(find_grid_cell(dir() + "missing/", 1, 1).status, LookupStatus::read_error);
}

// Fixed 8-character columns.
std::string field(const std::string& text) {
  return std::string(8 - std::min<std::size_t>(8, text.size()), ' ') + text;
}
std::string kalvor(const std::string& line7, const std::string& body) {
  return "h1\nh2\nh3\nh4\nh5\nh6\n" + line7 + "\n" + body;
}

TEST_F(Tables, ReachRecords) {
  write("Kalvor_Reach.dat",
        kalvor(field("44"), field("12") + field("0") + field("3.25") + field("310.5") +
                                field("120") + field("0.012") + "\r\n" + field("13") + field("12") +
                                field("1.5") + "\n"));
  const Lookup<ReachRecord> outlet = find_reach(dir(), 12);
  ASSERT_TRUE(outlet.found());
  EXPECT_EQ(outlet.record.receiving_id, 0);
  EXPECT_EQ(outlet.record.area_text, "3.25");
  EXPECT_EQ(outlet.record.elevation_text, "310.5");
  EXPECT_EQ(outlet.record.length_text, "120");
  EXPECT_EQ(outlet.record.slope_text, "0.012");  // not "0.012\r"
  const Lookup<ReachRecord> short_line = find_reach(dir(), 13);
  EXPECT_EQ(short_line.record.receiving_id, 12);
  EXPECT_EQ(short_line.record.slope_text, "");
  EXPECT_EQ(find_reach(dir(), 44).status, LookupStatus::not_found);  // line 7 is not a reach
  EXPECT_EQ(read_highest_cell_id(dir()).record, 44);
  EXPECT_EQ(find_reach(dir() + "missing/", 12).status, LookupStatus::read_error);
  EXPECT_EQ(read_highest_cell_id(dir() + "missing/").status, LookupStatus::read_error);
}

TEST_F(Tables, CellRecordsAndSubareas) {
  auto line = [](const std::string& id, const char* area) {
    return id + field(area) + field("301") + field("270") + field("f5") + "\n";
  };
  write("Kalvor_Cell.dat", kalvor("ignored", line("   121  ", "1.5") + line("     122", "2.5") +
                                                 line("     131", "4") + line("     123", "9") +
                                                 "WS Avg.:  9.9\n" + line("     141", "1")));
  const Lookup<CellRecord> cell = find_cell(dir(), 122);
  ASSERT_TRUE(cell.found());
  EXPECT_EQ(cell.record.area_text, "2.5");
  EXPECT_EQ(cell.record.elevation_text, "301");
  EXPECT_EQ(cell.record.aspect_text, "270");
  EXPECT_EQ(cell.record.further[0], "f5");
  EXPECT_EQ(cell.record.further[6], "");
  EXPECT_EQ(find_cell(dir(), 141).status, LookupStatus::not_found);  // after the average line

  // Subarea 12: only the first run of its lines, cut by the line of subarea 13.
  const SubareaCells subarea = read_subarea_cells(dir(), 12);
  ASSERT_EQ(subarea.status, LookupStatus::found);
  ASSERT_EQ(subarea.cells.size(), 2u);
  EXPECT_EQ(subarea.cells[0].cell_id, 121);  // "   121  " read as a number
  EXPECT_EQ(subarea.cells[1].area_text, "2.5");
  EXPECT_EQ(read_subarea_cells(dir(), 14).status, LookupStatus::not_found);
  EXPECT_EQ(read_subarea_cells(dir(), 99).cells.size(), 0u);
  EXPECT_EQ(read_subarea_cells(dir() + "missing/", 12).status, LookupStatus::read_error);
}

TEST(SubwatershedCode, ChannelAndTypeDigit) {
  EXPECT_EQ(channel_of_code(120), 12);
  EXPECT_EQ(type_of_code(120), 0);
  EXPECT_EQ(channel_of_code(1234), 123);
  EXPECT_EQ(type_of_code(1234), 4);
  EXPECT_EQ(type_of_code(7), 7);
}

}  // namespace
}  // namespace rillview

/*
 * Builds small project directories and checks what the readers take from them and when they
 * refuse. The control file is read by item position, the network table is searched for its
 * terminator, and the grid report supplies an origin. readProject combines these, sizes the two
 * grids from the control file's counts, and names the first required file it cannot use.
 */
#include "raster/project_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "raster/raster_state.h"
#include "scratch_dir.h"

namespace rillview {
namespace {

using ProjectFiles = testing::ScratchDir;

// A control file of `count` items, one per line, with items 53, 61 and 88 as given.
std::string control_text(int count, const std::string& rows, const std::string& cols,
                         const std::string& meters) {
  // Filler items hold their own position as text, so a reader that is off by one returns a
  // telltale number: taking item 52 for the rows would give "52".
  std::string text;
  for (int i = 1; i <= count; ++i) {
    if (i == kRowsItem)
      text += rows;
    else if (i == kColsItem)
      text += cols;
    else if (i == kResolutionItem)
      text += meters;
    else
      text += std::to_string(i);
    // Every third item ends its line and the others end with a comma, so counting has to work
    // across both separators.
    text += i % 3 == 0 ? "\r\n" : ",";
  }
  return text;
}

TEST_F(ProjectFiles, ControlFileGivesCountsAndResolution) {
  const ControlFile control =
      read_control_file(write("karvencnt.inp", control_text(95, "  120  ", "120.9", " 30.0 ")));
  EXPECT_TRUE(control.usable());
  // The file has 95 items, but reading stops once the resolution has been read; later items are
  // not counted.
  EXPECT_EQ(control.items_read, kResolutionItem);
  EXPECT_EQ(control.rows_text, "120");
  EXPECT_EQ(control.rows, 120);
  EXPECT_EQ(control.cols_text, "120.9");
  // The text keeps "120.9" while the count is cut to a whole 120.
  EXPECT_EQ(control.cols, 120);
  EXPECT_EQ(control.resolution_text, "30.0");
}

TEST_F(ProjectFiles, QuotedItemsCountOnce) {
  // The title and 87 items make exactly the 88 needed. Were the comma inside the quotes to split
  // the title, each value would shift once more and the rows would read "51".
  std::string text = "\"title, with a comma\"\n" + control_text(87, "7", "9", "x");
  // Shifted by the title: item 53 of the file is item 52 of control_text.
  const ControlFile control = read_control_file(write("karvencnt.inp", text));
  EXPECT_EQ(control.rows_text, "52");
  EXPECT_EQ(control.cols_text, "60");
  EXPECT_EQ(control.resolution_text, "87");
}

// Completeness and range are judged separately, and usable() needs both. With 87 items the
// resolution is missing but rows and columns have been read, so the counts are in range on an
// incomplete file. Counts must lie between 1 and 32767, and text that is no number fails as 0
// does.
TEST_F(ProjectFiles, UnusableControlFilesAreDetected) {
  struct Case {
    const char* name;
    std::string text;
    bool complete;
    bool in_range;
  };
  const Case cases[] = {
      {"87 items", control_text(87, "10", "10", ""), false, true},
      {"empty", "", false, false},
      {"rows 0", control_text(88, "0", "10", "30"), true, false},
      {"rows not a number", control_text(88, "rows", "10", "30"), true, false},
      {"cols above 32767", control_text(88, "10", "32768", "30"), true, false},
      {"cols huge", control_text(88, "10", "1e30", "30"), true, false},
      {"rows negative", control_text(88, "-5", "10", "30"), true, false},
      {"largest counts", control_text(88, "32767", "32767", "30"), true, true},
      {"binary bytes", std::string("\x00\x01\xff,\x02\n", 6), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ControlFile control = read_control_file(write("karvencnt.inp", c.text));
    EXPECT_TRUE(control.opened);
    EXPECT_EQ(control.complete(), c.complete);
    EXPECT_EQ(control.counts_in_range(), c.in_range);
    EXPECT_EQ(control.usable(), c.complete && c.in_range);
  }
  EXPECT_FALSE(read_control_file(path("missing.inp")).opened);
}

// The terminator is a whole item equal to -1 once blanks are trimmed, and it may stand anywhere in
// the file. "-1 0" is a single item, because blanks do not separate items, and "-10" merely starts
// with the same characters.
TEST_F(ProjectFiles, NetworkTableNeedsItsTerminator) {
  EXPECT_TRUE(netw_has_terminator(write("netw.tab", "header\n1 2 3\n  -1  \r\n")));
  EXPECT_TRUE(netw_has_terminator(write("netw.tab", "a,-1,b")));
  EXPECT_FALSE(netw_has_terminator(write("netw.tab", "header\n1 2 3\n-1 0\n-10\n")));
  EXPECT_FALSE(netw_has_terminator(write("netw.tab", "")));
  EXPECT_FALSE(netw_has_terminator(path("missing.tab")));
}

// Row comes before column, the two may be on different lines, and later numbers are ignored.
// Leading text is not skipped in search of numbers, so a report that starts with words fails.
TEST_F(ProjectFiles, GridOriginIsTheFirstTwoNumbers) {
  const GridOrigin origin = read_grid_origin(write("flowgraf.rpt", "  3\n 4   1 1 1 5 5\n"));
  EXPECT_TRUE(origin.ok);
  EXPECT_EQ(origin.row, 3);
  EXPECT_EQ(origin.col, 4);
  EXPECT_FALSE(read_grid_origin(write("flowgraf.rpt", "3")).ok);
  EXPECT_FALSE(read_grid_origin(write("flowgraf.rpt", "grid report\n3 4\n")).ok);
  EXPECT_FALSE(read_grid_origin(path("missing.rpt")).ok);
}

TEST_F(ProjectFiles, ReadProjectNamesTheFirstFileItCannotUse) {
  // Each row removes one file of a whole project; the read stops at the first one missing.
  struct Case {
    const char* name;
    const char* missing;
    const char* failed;  // empty: the project reads
  };
  const Case cases[] = {
      {"whole project", "", ""},
      {"no control file", "karvencnt.inp", "karvencnt.inp"},
      {"no network table", "netw.tab", "netw.tab"},
      {"no grid report", "flowgraf.rpt", "flowgraf.rpt"},
      {"no stamp", "generated.txt", ""},
  };
  // The files are written afresh for each case because the case before may have removed one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("karvencnt.inp", control_text(88, "3", "5", "30"));
    write("netw.tab", "1 2\n-1\n");
    write("flowgraf.rpt", "2 2\n");
    write("generated.txt", "rasters per side of a Kalvor cell: 3\n");
    if (*c.missing) std::filesystem::remove(path(c.missing));
    ProjectRead project;
    std::string failed;
    // *c.failed is the first character of the name, zero when the name is empty, so this expects
    // success exactly when no failing file is listed.
    EXPECT_EQ(readProject(dir(), project, failed), !*c.failed);
    // The failing file is given with its full path, and the string stays empty on success.
    EXPECT_EQ(failed, *c.failed ? path(c.failed) : "");
    // After a failed read there is no complete project whose contents could be checked.
    if (*c.failed) continue;
    EXPECT_EQ(project.control.rows, 3);
    EXPECT_EQ(project.origin.row, 2);
    // The value grid is padded to whole words of columns; the flow grid is not.
    EXPECT_EQ(project.value_grid.max_col(), padded_columns(5));
    EXPECT_EQ(project.flow_grid.max_col(), 5);
    EXPECT_EQ(project.flow_grid.max_row(), 3);
    // The stamp is optional: a project without it still reads.
    EXPECT_EQ(project.stamp.pixels_per_cell.has_value(), !*c.missing);
  }
}

// Multiples of four stay as they are and others go up: 101 becomes 104. The largest allowed count
// becomes 32768, one more than a signed 16-bit integer holds, so the padded width needs a wider
// type.
TEST(PaddedColumns, RoundUpToAMultipleOfFour) {
  EXPECT_EQ(padded_columns(100), 100);
  EXPECT_EQ(padded_columns(101), 104);
  EXPECT_EQ(padded_columns(103), 104);
  EXPECT_EQ(padded_columns(32767), 32768);
}

}  // namespace
}  // namespace rillview

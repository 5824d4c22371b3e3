/*
 * Runs the boundary save and the network code write and copy against real files in a scratch
 * directory, checking both the returned outcomes and what is left on disk. A save takes a trace
 * whose first entry is the outlet, widens the caller's bounds by one cell on each side, and
 * produces a .dat raster with a .rpt report. Refused saves have to leave existing files alone, so
 * those tests seed files first and read them back. Codes move in two steps: write_network_codes
 * changes ntgcod.dat, and a later copy_network_codes carries it to ntgcod.inp.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "../raster/scratch_dir.h"
#include "query/boundary_subset.h"
#include "query/network_codes.h"

namespace rillview {
namespace {

using Subset = testing::ScratchDir;
using Codes = testing::ScratchDir;

// Hidden files left in the directory: the temporaries of a save.
std::vector<std::string> hidden_files(const std::string& dir) {
  // directory_iterator skips the "." and ".." entries, so an empty result means that no dot file
  // exists at all.
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().filename().string().front() == '.') out.push_back(e.path().filename().string());
  }
  return out;
}

// Builds the expected file text with CRLF after each value, the last one included, so a missing
// final line end fails the comparison.
std::string lines(std::initializer_list<const char*> values) {
  std::string out;
  for (const char* v : values) out += std::string(v) + "\r\n";
  return out;
}

// A trace entry is {column, row}, while the bounds run first row, last row, first column, last
// column. Entry {70, 50} is therefore row 50, column 70, which is how the report gives the outlet.
TEST_F(Subset, OneRasterTrace) {
  const std::vector<TraceEntry> trace = {{70, 50}};
  ShadeBounds bounds{50, 50, 70, 70};
  const SubsetOutcome out = save_new_boundary_file(dir(), "sub1", trace, bounds, "30");
  ASSERT_TRUE(out.ok) << out.message;
  EXPECT_EQ(out.message,
            "Number of Rows and Columns of Rectangular Area around Shaded Area = 3, 3");
  EXPECT_EQ(bounds, (ShadeBounds{49, 51, 69, 71}));  // left widened for the caller
  // Cells are written row by row, one per line: 20 for a traced cell and 10 for the others. The
  // single traced cell sits in the middle of the 3 x 3 area, so it is the fifth value.
  EXPECT_EQ(read("sub1.dat"), lines({"10", "10", "10", "10", "20", "10", "10", "10", "10"}));
  EXPECT_EQ(read("sub1.rpt"),
            "\"Rows, Cols, Outlet Row, Outlet Col, UL Row, UL Col, Cell Size\"\r\n"
            "3,3,50,70,49,69,\"30\"\r\n");
}

// The margin is added even where it falls outside the grid: a trace on row 1 and column 1 gives an
// upper left corner of 0, 0 and is not clamped to 1. Both output files exist beforehand, so this
// also covers replacing them.
TEST_F(Subset, TraceOnTheFirstRowAndReplacedFiles) {
  write("edge.dat", "old");
  write("edge.rpt", "old");
  // Outlet (2, 1); (1, 1) and (2, 2) drain into it: rows 0..3, columns 0..3 after widening.
  const std::vector<TraceEntry> trace = {{2, 1}, {1, 1}, {2, 2}};
  ShadeBounds bounds{1, 2, 1, 2};
  const SubsetOutcome out = save_new_boundary_file(dir(), "edge", trace, bounds, "30");
  ASSERT_TRUE(out.ok) << out.message;
  EXPECT_EQ(out.rows, 4);
  EXPECT_EQ(out.cols, 4);
  EXPECT_EQ(read("edge.dat"), lines({"10", "10", "10", "10",  //
                                     "10", "20", "20", "10",  //
                                     "10", "10", "20", "10",  //
                                     "10", "10", "10", "10"}));
  // The quoted heading has 63 characters and its CRLF two more, so position 65 is the start of the
  // data line.
  EXPECT_EQ(read("edge.rpt").substr(65), "4,4,1,2,0,0,\"30\"\r\n");  // UL Row 0
  EXPECT_TRUE(hidden_files(dir()).empty());
}

// Each refused save must return its exact message and leave keep.dat as it was. An invalid name is
// reported as typed, but a write failure names the full path.
TEST_F(Subset, FailuresSayWhyAndKeepExistingFiles) {
  write("keep.dat", "old");
  const std::vector<TraceEntry> trace = {{3, 3}};
  struct Case {
    const char* name;
    std::string dir;
    std::string userin;
    std::span<const TraceEntry> trace;
    std::string message;
  };
  const Case cases[] = {
      {"name leaving the directory", dir(), "../x", trace, "Error --- Invalid file name: ../x"},
      {"name of a subdirectory", dir(), "a/b", trace, "Error --- Invalid file name: a/b"},
      {"no trace", dir(), "keep", {}, "Error --- No traced area to save!"},
      {"missing directory", dir() + "none/", "keep", trace,
       "Error --- " + dir() + "none/keep.dat could not be written!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop because a save may widen the bounds it is given; each case must
    // start from the same area.
    ShadeBounds bounds{3, 3, 3, 3};
    const SubsetOutcome out = save_new_boundary_file(c.dir, c.userin, c.trace, bounds, "30");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, c.message);
    EXPECT_EQ(read("keep.dat"), "old");
  }
  // The report cannot be replaced (a directory of its name): the raster is not replaced either.
  std::filesystem::create_directory(path("keep.rpt"));
  // Both targets have to be checked before either one is replaced. If the raster went first, the
  // failure on keep.rpt would leave a new raster beside an old report.
  ShadeBounds bounds{3, 3, 3, 3};
  const SubsetOutcome out = save_new_boundary_file(dir(), "keep", trace, bounds, "30");
  EXPECT_EQ(out.message,
            "Error --- " + path("keep.rpt") + " is not a regular file and is not replaced!");
  EXPECT_EQ(read("keep.dat"), "old");
  EXPECT_TRUE(hidden_files(dir()).empty());  // no temporary left behind
}

// A name is refused when either of its two outputs would hit a project file: "flowgraf" is stopped
// by its .rpt, the other project names by their .dat. Upper-case KALVOR_REACH is refused as well,
// so letter case gives no way round the rule.
TEST_F(Subset, NeverTakesTheNameOfAProjectFileOrWhatIsNoFile) {
  const std::vector<TraceEntry> trace = {{3, 3}};
  // A pipe stands for an existing entry that is neither a regular file nor a directory.
  mkfifo(path("pipe.dat").c_str(), 0600);
  struct Case {
    const char* name;
    const char* userin;
    const char* file;  // what the save would replace
    const char* why;
  };
  const Case cases[] = {
      {"flow vectors", "flovec", "flovec.dat", "is a file of the project"},
      {"Kalvor cell table", "Kalvor_Cell", "Kalvor_Cell.dat", "is a file of the project"},
      {"other case", "KALVOR_REACH", "KALVOR_REACH.dat", "is a file of the project"},
      {"network codes", "ntgcod", "ntgcod.dat", "is a file of the project"},
      {"subwatersheds", "subwta", "subwta.dat", "is a file of the project"},
      {"grid report", "flowgraf", "flowgraf.rpt", "is a file of the project"},
      {"a pipe", "pipe", "pipe.dat", "is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pipe is neither written nor read here, since opening a FIFO with nobody at its other end
    // blocks and would hang the test.
    if (std::string(c.file) != "pipe.dat") write(c.file, "project");
    ShadeBounds bounds{3, 3, 3, 3};
    const SubsetOutcome out = save_new_boundary_file(dir(), c.userin, trace, bounds, "30");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "Error --- " + path(c.file) + " " + c.why + " and is not replaced!");
    if (std::string(c.file) != "pipe.dat") {
      EXPECT_EQ(read(c.file), "project");
    }
  }
  // The refusal must also leave the pipe itself in place, not swap it for a regular file.
  EXPECT_TRUE(std::filesystem::is_fifo(path("pipe.dat")));
  EXPECT_TRUE(hidden_files(dir()).empty());
}

// Saving has to replace the directory entry instead of writing through it. Opening sub.dat for
// writing would follow the link and overwrite victim.txt.
TEST_F(Subset, ALinkAtTheNameIsReplacedAndItsTargetKept) {
  write("victim.txt", "keep");
  std::filesystem::create_symlink(path("victim.txt"), path("sub.dat"));
  const std::vector<TraceEntry> trace = {{3, 3}};
  ShadeBounds bounds{3, 3, 3, 3};
  ASSERT_TRUE(save_new_boundary_file(dir(), "sub", trace, bounds, "30").ok);
  EXPECT_EQ(read("victim.txt"), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(path("sub.dat")));
  EXPECT_EQ(read("sub.dat"), lines({"10", "10", "10", "10", "20", "10", "10", "10", "10"}));
}

TEST_F(Subset, ConcurrentSavesOfOneNameLeaveOneWholeFile) {
  // Two traces of different sizes, so each file says which save it came from.
  const std::vector<TraceEntry> small = {{3, 3}};
  std::vector<TraceEntry> large;
  // Columns 2 to 199 of row 3 make 198 entries. With the margin the area is 3 rows by 200 columns,
  // 600 lines against 9 for the small trace.
  for (std::int16_t c = 2; c < 200; ++c) large.push_back({c, 3});
  // Each trace is first saved alone to record its exact output; the racing saves are then compared
  // with these two texts.
  std::string expected[2];
  for (int k = 0; k < 2; ++k) {
    ShadeBounds bounds = k == 0 ? ShadeBounds{3, 3, 3, 3} : ShadeBounds{3, 3, 2, 199};
    ASSERT_TRUE(save_new_boundary_file(dir(), "both", k == 0 ? small : large, bounds, "30").ok);
    expected[k] = read("both.dat");
  }
  for (int round = 0; round < 20; ++round) {
    // The thread has its own bounds because the save writes to them; sharing one object between
    // the two saves would be a data race.
    std::thread other([&] {
      ShadeBounds bounds{3, 3, 2, 199};
      save_new_boundary_file(dir(), "both", large, bounds, "30");
    });
    ShadeBounds bounds{3, 3, 3, 3};
    save_new_boundary_file(dir(), "both", small, bounds, "30");
    // Join before the assertion below: a failing ASSERT returns from the test, and destroying a
    // thread that is still joinable terminates the process.
    other.join();
    const std::string now = read("both.dat");
    // Either save may finish last, so both texts are accepted. A mixture or a cut-off file matches
    // neither.
    ASSERT_TRUE(now == expected[0] || now == expected[1]) << "round " << round;
  }
  EXPECT_TRUE(hidden_files(dir()).empty());
}

// The answer is rounded to a whole number before it is judged, with halves going to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4. A rounded value that fits a byte but is no valid code
// asks again, as 0.4 does by becoming 0. Text that is no number, or a value outside 0 to 255,
// cancels; 255.5 rounds to 256 and so cancels, while 255 asks again.
TEST(NewCode, AnswersOfTheInputBox) {
  struct Case {
    const char* answer;
    NewCodeAnswer result;
    char code;
  };
  const Case cases[] = {
      {"3", NewCodeAnswer::accepted, '3'},    {" 5 ", NewCodeAnswer::accepted, '5'},
      {"2.5", NewCodeAnswer::accepted, '2'},  {"3.5", NewCodeAnswer::accepted, '4'},
      {"0", NewCodeAnswer::ask_again, 0},     {"7", NewCodeAnswer::ask_again, 0},
      {"255", NewCodeAnswer::ask_again, 0},   {"0.4", NewCodeAnswer::ask_again, 0},
      {"", NewCodeAnswer::cancelled, 0},      {"abc", NewCodeAnswer::cancelled, 0},
      {"3x", NewCodeAnswer::cancelled, 0},    {"256", NewCodeAnswer::cancelled, 0},
      {"255.5", NewCodeAnswer::cancelled, 0}, {"-1", NewCodeAnswer::cancelled, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const NewCode code = parse_new_code(c.answer);
    EXPECT_EQ(code.answer, c.result);
    // An accepted code is the digit character, '3' and not 3. The other answers carry the zero
    // character, which differs from '0'.
    EXPECT_EQ(code.code, c.code);
  }
}

TEST_F(Codes, TracedRecordsGetTheCodeAndTheCopyFollows) {
  // Three columns, two rows: record (row - 1) * 3 + column.
  write("ntgcod.dat", lines({"1", "1", "1", "1", "1", "1"}));
  write("ntgcod.inp", "stale");
  RasterState state;
  state.work_dir = dir();
  state.num_cols = 3;
  state.num_rows = 2;
  state.new_code = '3';
  // Entries are {column, row} and need not be in file order: {2, 2} is record 5, {3, 1} is record
  // 3 and {1, 2} is record 4. Records 1, 2 and 6 keep their old code.
  const std::vector<TraceEntry> trace = {{2, 2}, {3, 1}, {1, 2}};
  ASSERT_TRUE(write_network_codes(state, trace).ok);
  EXPECT_EQ(read("ntgcod.dat"), lines({"1", "1", "3", "3", "3", "1"}));
  EXPECT_EQ(read("ntgcod.inp"), "stale");  // until the end step
  ASSERT_TRUE(copy_network_codes(dir()).ok);
  EXPECT_EQ(read("ntgcod.inp"), read("ntgcod.dat"));
  EXPECT_FALSE(std::filesystem::exists(path(".ntgcod.inp.tmp")));
  // An empty ntgcod.dat copies as empty.
  write("ntgcod.dat", "");
  ASSERT_TRUE(copy_network_codes(dir()).ok);
  EXPECT_EQ(read("ntgcod.inp"), "");
}

// A failed copy must not touch ntgcod.inp, so the source has to be found usable before the target
// is replaced. A directory named ntgcod.dat counts as a failure just like a missing file.
TEST_F(Codes, MissingFilesKeepNtgcodInp) {
  write("ntgcod.inp", "keep");
  const CodeWriteOutcome missing = copy_network_codes(dir());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.message, "Error --- " + path("ntgcod.dat") + " not found! " +
                                 path("ntgcod.inp") + " is unchanged.");
  std::filesystem::create_directory(path("ntgcod.dat"));  // not a file
  EXPECT_FALSE(copy_network_codes(dir()).ok);
  EXPECT_EQ(read("ntgcod.inp"), "keep");

  RasterState state;
  state.work_dir = dir() + "none/";
  state.num_cols = 3;
  const std::vector<TraceEntry> trace = {{1, 1}};
  const CodeWriteOutcome unwritable = write_network_codes(state, trace);
  EXPECT_FALSE(unwritable.ok);
  EXPECT_EQ(unwritable.message, "Error --- " + dir() + "none/ntgcod.dat could not be written!");
}

}  // namespace
}  // namespace rillview

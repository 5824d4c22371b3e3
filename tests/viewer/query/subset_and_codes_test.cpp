#include <gtest/gtest.h>

#include <filesystem>

#include "../raster/scratch_dir.h"
#include "query/boundary_subset.h"
#include "query/network_codes.h"

namespace rillview {
namespace {

using Subset = testing::ScratchDir;
using Codes = testing::ScratchDir;

std::string lines(std::initializer_list<const char*> values) {
  std::string out;
  for (const char* v : values) out += std::string(v) + "\r\n";
  return out;
}

TEST_F(Subset, OneRasterTrace) {
  const std::vector<TraceEntry> trace = {{70, 50}};
  ShadeBounds bounds{50, 50, 70, 70};
  const SubsetOutcome out = save_new_boundary_file(dir(), "sub1", trace, bounds, "30");
  ASSERT_TRUE(out.ok) << out.message;
  EXPECT_EQ(out.message,
            "Number of Rows and Columns of Rectangular Area around Shaded Area = 3, 3");
  EXPECT_EQ(bounds, (ShadeBounds{49, 51, 69, 71}));  // left widened for the caller
  EXPECT_EQ(read("sub1.dat"), lines({"10", "10", "10", "10", "20", "10", "10", "10", "10"}));
  EXPECT_EQ(read("sub1.rpt"),
            "\"Rows, Cols, Outlet Row, Outlet Col, UL Row, UL Col, Cell Size\"\r\n"
            "3,3,50,70,49,69,\"30\"\r\n");
}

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
  EXPECT_EQ(read("edge.rpt").substr(65), "4,4,1,2,0,0,\"30\"\r\n");  // UL Row 0
  EXPECT_FALSE(std::filesystem::exists(path(".edge.dat.tmp")));
}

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
    ShadeBounds bounds{3, 3, 3, 3};
    const SubsetOutcome out = save_new_boundary_file(c.dir, c.userin, c.trace, bounds, "30");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, c.message);
    EXPECT_EQ(read("keep.dat"), "old");
  }
  // The report cannot be replaced (a directory of its name): the raster is not replaced either.
  std::filesystem::create_directory(path("keep.rpt"));
  ShadeBounds bounds{3, 3, 3, 3};
  const SubsetOutcome out = save_new_boundary_file(dir(), "keep", trace, bounds, "30");
  EXPECT_EQ(out.message, "Error --- " + path("keep.rpt") + " could not be written!");
  EXPECT_EQ(read("keep.dat"), "old");
  EXPECT_FALSE(std::filesystem::exists(path(".keep.dat.tmp")));  // no temporary left behind
  EXPECT_FALSE(std::filesystem::exists(path(".keep.rpt.tmp")));
}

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

#include "raster/readgrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/messages.h"
#include "scratch_dir.h"

namespace rillview {
namespace {

class Readgrid : public testing::ScratchDir {
 protected:
  // A project of `rows` x `cols` with its grids sized as the start-up sizes them.
  void size_project(int rows, int cols) {
    state.work_dir = dir();
    state.num_rows = static_cast<std::int16_t>(rows);
    state.num_cols = static_cast<std::int16_t>(cols);
    state.padded_cols = padded_columns(cols);
    ASSERT_TRUE(resize_value_grid(state));
    ASSERT_TRUE(resize_flow_grid(state));
  }
  // Column-major values v(c, r) = 1000 * c + r for a raster of rows x cols.
  static std::vector<std::vector<std::uint32_t>> numbered(int rows, int cols) {
    std::vector<std::vector<std::uint32_t>> columns(cols);
    for (int c = 1; c <= cols; ++c) {
      for (int r = 1; r <= rows; ++r) columns[c - 1].push_back(1000 * c + r);
    }
    return columns;
  }
  void expect_numbered(int rows, int cols) {
    for (int c = 1; c <= cols; ++c) {
      for (int r = 1; r <= rows; ++r) {
        ASSERT_EQ(state.value_grid(c, r), 1000 * c + r) << "col " << c << " row " << r;
      }
    }
  }
  RasterState state;
};

TEST_F(Readgrid, BinaryRasterIsStoredColumnByColumn) {
  size_project(3, 5);  // rows differ from columns, so a transposed read shows
  const std::string file = write("uparea.out", binary_raster(numbered(3, 5), 4));
  std::vector<int> rows_seen;
  const ReadGridOutcome outcome = readgrid(state, file, [&](int row) {
    rows_seen.push_back(row);
    return true;
  });
  ASSERT_TRUE(outcome.ok()) << outcome.message;
  expect_numbered(3, 5);
  EXPECT_EQ(rows_seen, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(state.raster_valid);
  EXPECT_EQ(state.raster_min, 1001);
  EXPECT_EQ(state.raster_max, 5003);
}

// Small blocks force the band-by-band path: several bands, one read per column segment, and
// whole-column reads grouped or single.
TEST_F(Readgrid, EveryBlockingGivesTheSameGrid) {
  const int rows = 37, cols = 11;
  const std::string file = write("cell.out", binary_raster(numbered(rows, cols), 4));
  const ReadGridBlocks blockings[] = {
      {},
      {.band_bytes = 4 * cols * 5, .min_segment_bytes = 4, .whole_column_read_bytes = 1},
      {.band_bytes = 1, .min_segment_bytes = 1, .whole_column_read_bytes = 1},
      {.band_bytes = 1 << 20, .min_segment_bytes = 1, .whole_column_read_bytes = 4 * rows * 3},
  };
  for (const ReadGridBlocks& blocks : blockings) {
    SCOPED_TRACE(blocks.band_bytes);
    size_project(rows, cols);
    int last_row = 0;
    const ReadGridOutcome outcome = readgrid(
        state, file,
        [&](int row) {
          EXPECT_EQ(row, last_row + 1);
          last_row = row;
          return true;
        },
        blocks);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(last_row, rows);
    expect_numbered(rows, cols);
    EXPECT_EQ(state.raster_min, 1001);
    EXPECT_EQ(state.raster_max, 1000 * cols + rows);
  }
}

TEST_F(Readgrid, NameDecidesWidthAndForm) {
  size_project(2, 2);
  // 1-byte rasters, whatever the case of the name; only the first byte of each value counts.
  for (const char* name : {"bound.out", "NETW.OUT", "flovec.out", "subbound.out"}) {
    SCOPED_TRACE(name);
    const std::string file = write(name, binary_raster({{1, 2}, {3, 255}}, 1));
    ASSERT_TRUE(readgrid(state, file).ok());
    EXPECT_EQ(state.value_grid(1, 2), 2);
    EXPECT_EQ(state.value_grid(2, 2), 255);
  }
  // Elevations: Int(value / 100000); just below 124 * 100000 is 123. The values are signed
  // 32-bit integers: land below sea level is a negative elevation, rounded down.
  const std::string relief =
      write("Relief.out",
            binary_raster({{12399999, 100000}, {99999, static_cast<std::uint32_t>(-250000)}}, 4));
  ASSERT_TRUE(readgrid(state, relief).ok());
  EXPECT_EQ(state.value_grid(1, 1), 123);
  EXPECT_EQ(state.value_grid(1, 2), 1);
  EXPECT_EQ(state.value_grid(2, 1), 0);
  EXPECT_EQ(state.value_grid(2, 2), -3);
  EXPECT_EQ(state.raster_max, 123);
  const std::string uparea =
      write("uparea.out", binary_raster({{0xffffffffu, 7}, {0x80000000u, 0x7fffffffu}}, 4));
  ASSERT_TRUE(readgrid(state, uparea).ok());
  EXPECT_EQ(state.value_grid(1, 1), -1);
  EXPECT_EQ(state.value_grid(2, 1), -2147483648.0f);
  EXPECT_EQ(state.value_grid(2, 2), 2147483647.0f);
  EXPECT_EQ(state.raster_min, 7);
  // Text grids are in row order; agbound.out is text although it ends in ".out".
  for (const char* name : {"agbound.out", "netw.dat", "x.INP"}) {
    SCOPED_TRACE(name);
    const std::string file = write(name, "1 2\r\n3,4.5\n");
    ASSERT_TRUE(readgrid(state, file).ok());
    EXPECT_EQ(state.value_grid(2, 1), 2);
    EXPECT_EQ(state.value_grid(1, 2), 3);
    EXPECT_EQ(state.value_grid(2, 2), 4.5f);
    EXPECT_EQ(state.flow_grid(2, 2), 0);  // only flovec.dat fills the flow grid
  }
}

// A text grid larger than the reader's blocks, so that numbers and CR LF pairs straddle them.
TEST_F(Readgrid, LargeTextGridAcrossBlocks) {
  const int rows = 150, cols = 151;
  std::string text;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) text += std::to_string(1000 * c + r) + (c % 7 ? " " : "\r\n");
    text += "\r\n";
  }
  ASSERT_GT(text.size(), 2u << 16);
  size_project(rows, cols);
  ASSERT_TRUE(readgrid(state, write("subwta.dat", text)).ok());
  expect_numbered(rows, cols);
}

TEST_F(Readgrid, FlovecDatFillsTheFlowGrid) {
  size_project(2, 3);
  const std::string file = write("flovec.dat", "5 6 4\n2 8 1\n");
  ASSERT_TRUE(readgrid(state, file).ok());
  EXPECT_EQ(state.flow_grid(3, 1), 4);
  EXPECT_EQ(state.flow_grid(1, 2), 2);
  EXPECT_EQ(state.value_grid(3, 2), 1);
}

TEST_F(Readgrid, ExtremesIgnoreZerosForTheMinimum) {
  size_project(2, 2);
  const std::string zeros = write("netw.out", binary_raster({{0, 0}, {0, 0}}, 1));
  ASSERT_TRUE(readgrid(state, zeros).ok());
  EXPECT_EQ(state.raster_min, kNoPositiveValue);
  EXPECT_EQ(state.raster_max, 0);
  const std::string mixed = write("bound.dat", "0 -3\n0.5 2\n");
  ASSERT_TRUE(readgrid(state, mixed).ok());
  EXPECT_EQ(state.raster_min, 0.5);
  EXPECT_EQ(state.raster_max, 2);
}

TEST_F(Readgrid, FailuresGiveTheirMessage) {
  struct Case {
    const char* name;
    std::string file;  // name in the scratch directory; written with `bytes` unless empty
    std::string bytes;
    int rows, cols;
    const char* message;
  };
  const std::string good4 = binary_raster({{1, 2}, {3, 4}}, 4);
  const std::vector<Case> cases = {
      {"empty name", "", "", 2, 2, kMsgNoFileName},
      {"no rows", "uparea.out", good4, 0, 2, kMsgNoRowsCols},
      {"negative columns", "uparea.out", good4, 2, -1, kMsgNoRowsCols},
      {"missing file", "none.out", "", 2, 2, kMsgBadRaster},
      {"missing text file", "none.dat", "", 2, 2, kMsgBadRaster},
      {"truncated binary", "uparea.out", good4.substr(0, good4.size() - 1), 2, 2, kMsgBadRaster},
      {"header only", "bound.out", "HEAD!", 2, 2, kMsgBadRaster},
      {"empty file", "uparea.out", "", 2, 2, kMsgBadRaster},
      {"more rows than the file", "uparea.out", good4, 3, 2, kMsgBadRaster},
      {"short text", "bound.dat", "1 2 3", 2, 2, kMsgBadRaster},
      {"empty text", "bound.dat", "\n\n", 2, 2, kMsgBadRaster},
      {"garbage in text", "bound.dat", "1 2\n3 x\n", 2, 2, kMsgBadRaster},
      {"text value beyond single precision", "bound.dat", "1 2\n3 1e39\n", 2, 2, kMsgBadRaster},
      {"binary bytes in text", "bound.dat", std::string("1 2\n\x00\x7f", 6), 2, 2, kMsgBadRaster},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_project(2, 3);
    state.num_rows = static_cast<std::int16_t>(c.rows);
    state.num_cols = static_cast<std::int16_t>(c.cols);
    if (c.rows > 2) {
      ASSERT_TRUE(resize_value_grid(state));
    }
    std::string file;
    if (!c.file.empty()) file = path(c.file);
    if (!c.bytes.empty() || c.name == std::string("empty file")) write(c.file, c.bytes);
    const ReadGridOutcome outcome = readgrid(state, file);
    EXPECT_EQ(outcome.status, ReadGridStatus::failed);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_FALSE(state.raster_valid);
  }
  // A failure also drops a pending cancel, as the end of every read does.
  state.cancel_requested = true;
  EXPECT_FALSE(readgrid(state, path("none.out")).ok());
  EXPECT_FALSE(state.cancel_requested);
}

// Extra bytes after the last cell are not the viewer's concern.
TEST_F(Readgrid, TrailingDataIsIgnored) {
  size_project(2, 2);
  const std::string file = write("bound.out", binary_raster({{1, 1}, {1, 1}}, 1) + "extra");
  EXPECT_TRUE(readgrid(state, file).ok());
  EXPECT_EQ(state.raster_min, 1);
  EXPECT_EQ(state.raster_max, 1);
}

TEST_F(Readgrid, AGridTooSmallForTheCountsFails) {
  // Raising the column count without re-dimensioning the grids.
  size_project(2, 2);
  state.num_cols = 9;
  const std::string text = write("bound.dat", "1 1 1 1 1 1 1 1 1\n1 1 1 1 1 1 1 1 1\n");
  EXPECT_EQ(readgrid(state, text).message, kMsgBadRaster);
  // A row count raised with value_grid re-dimensioned: flovec.dat still needs a larger flow grid.
  size_project(2, 2);
  state.num_rows = 3;
  ASSERT_TRUE(resize_value_grid(state));
  const std::string flow = write("flovec.dat", "5 5\n5 5\n5 5\n");
  EXPECT_EQ(readgrid(state, flow).message, kMsgBadRaster);
  EXPECT_TRUE(readgrid(state, write("bound.dat", "1 1\n1 1\n1 1\n")).ok());
}

TEST_F(Readgrid, AHandlerShrinkingTheGridMidReadFails) {
  const int rows = 6, cols = 2;
  size_project(rows, cols);
  const std::string file = write("uparea.out", binary_raster(numbered(rows, cols), 4));
  const ReadGridBlocks one_row_bands{.band_bytes = 1, .min_segment_bytes = 1};
  const ReadGridOutcome outcome = readgrid(
      state, file,
      [&](int row) {
        if (row == 2) state.value_grid.resize(1, 1);  // e.g. a row count edited during the yield
        return true;
      },
      one_row_bands);
  EXPECT_EQ(outcome.message, kMsgBadRaster);
  EXPECT_FALSE(state.raster_valid);
}

TEST_F(Readgrid, CancelStopsAfterTheCurrentRow) {
  const int rows = 5, cols = 3;
  const std::string binary = write("uparea.out", binary_raster(numbered(rows, cols), 4));
  const std::string text = write("subwta.dat", "1 2 3\n4 5 6\n7 8 9\n10 11 12\n13 14 15\n");
  for (const std::string& file : {binary, text}) {
    // Through the state, as a Quit click during the yield sets it, and through the return value.
    for (const bool by_flag : {true, false}) {
      SCOPED_TRACE(file + (by_flag ? " flag" : " return"));
      size_project(rows, cols);
      int last_row = 0;
      const ReadGridOutcome outcome = readgrid(state, file,
                                               [&](int row) {
                                                 last_row = row;
                                                 if (row < 2) return true;
                                                 if (by_flag) state.cancel_requested = true;
                                                 return by_flag;
                                               },
                                               {.band_bytes = 1, .min_segment_bytes = 1});
      EXPECT_EQ(outcome.status, ReadGridStatus::cancelled);
      EXPECT_TRUE(outcome.message.empty());
      EXPECT_EQ(last_row, 2);
      EXPECT_FALSE(state.raster_valid);
      EXPECT_FALSE(state.cancel_requested);
      EXPECT_EQ(state.raster_max, file == binary ? 3002 : 6);  // rows 1 and 2 only
    }
  }
}

}  // namespace
}  // namespace rillview

#include "raster/raster_access.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

namespace rillview {
namespace {

using RasterAccess = testing::ScratchDir;

TEST(Firstbyte, ColumnMajorPositionsAfterTheHeader) {
  EXPECT_EQ(firstbyte(1, 1, true, 3), 6);
  EXPECT_EQ(firstbyte(2, 2, true, 3), 10);   // 6 + (1 * 3 + 1)
  EXPECT_EQ(firstbyte(2, 2, false, 3), 22);  // 6 + 4 * 4
  // Largest raster: past 2^31, so positions must not overflow 32 bits.
  EXPECT_EQ(firstbyte(32767, 32767, false, 32767), 6 + 4 * (32767LL * 32767 - 1));
  RasterState state;
  state.num_rows = 3;
  EXPECT_EQ(firstbyte(state, 3, 1, false), 6 + 4 * 2);
}

TEST_F(RasterAccess, GetvalrecReadsOneValue) {
  const std::string file =
      write("uparea.out", binary_raster({{7, 513}, {0x01020304u, 0xffffffffu}}, 4));
  EXPECT_EQ(getvalrec(file, firstbyte(1, 1, false, 2), false), 7);
  EXPECT_EQ(getvalrec(file, firstbyte(2, 1, false, 2), false), 513);  // bytes 1, 2, 0, 0
  EXPECT_EQ(getvalrec(file, firstbyte(1, 2, false, 2), false), 0x01020304);
  // 4-byte values are signed, as the terrain program's integers are.
  EXPECT_EQ(getvalrec(file, firstbyte(2, 2, false, 2), false), -1);
  EXPECT_EQ(getvalrec(file, firstbyte(2, 1, false, 2), true), 1);      // first byte only
  EXPECT_EQ(getvalrec(write("netw.out", "HEAD!\xff"), 6, true), 255);  // 1-byte values unsigned
  // A value running past the end, a position before the start, a missing file.
  EXPECT_EQ(getvalrec(file, firstbyte(3, 2, false, 2), false), std::nullopt);
  EXPECT_EQ(getvalrec(file, 0, true), std::nullopt);
  EXPECT_EQ(getvalrec(path("none.out"), 6, true), std::nullopt);
}

TEST_F(RasterAccess, PutvalChangesOnlyTheCodeByte) {
  write("ntgcod.dat", "1\r\n2\r\n1\r\n1\r\n5\r\n");
  RasterState state;
  state.work_dir = dir();
  state.new_code = '3';
  ASSERT_TRUE(putval(state, 4));
  EXPECT_EQ(read("ntgcod.dat"), "1\r\n2\r\n1\r\n3\r\n5\r\n");  // byte 10
  EXPECT_FALSE(putval(state, 0));
  EXPECT_EQ(read("ntgcod.dat"), "1\r\n2\r\n1\r\n3\r\n5\r\n");
}

TEST_F(RasterAccess, PutvalCreatesAMissingFile) {
  RasterState state;
  state.work_dir = dir();
  state.new_code = '2';
  ASSERT_TRUE(putval(state, 1));
  EXPECT_EQ(read("ntgcod.dat"), "2");
  state.work_dir = dir() + "missing/";
  EXPECT_FALSE(putval(state, 1));
}

}  // namespace
}  // namespace rillview

// Reading and checking ASCII grid DEMs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dem.h"
#include "fixed_fields.h"
#include "output_file.h"
#include "terrain_error.h"

namespace {

const char* kHeader = "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 10\n";

std::string error_of(const std::string& text) {
  try {
    terrain::check_dem(terrain::parse_ascii_grid(text, "t.asc"));
  } catch (const terrain::TerrainError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(TerrainDem, ReadsHeaderVariantsAndValuesOnAnyLines) {
  const terrain::Dem dem = terrain::parse_ascii_grid(
      "NCOLS 3\r\nnrows 2\r\nxllcenter 5\r\nYLLCENTER 15\r\ncellsize 10\r\nNODATA_value -9999\r\n"
      "1 2\r\n3 4 -9999\r\n+6.5e1\r\n",
      "t.asc");
  EXPECT_EQ(dem.z.nrows, 2);
  EXPECT_EQ(dem.z.ncols, 3);
  EXPECT_DOUBLE_EQ(dem.xll, 0);  // centre of the lower-left raster less half a raster
  EXPECT_DOUBLE_EQ(dem.yll, 10);
  EXPECT_EQ(dem.z.at(0, 0), 1);
  EXPECT_EQ(dem.z.at(1, 0), 4);
  EXPECT_TRUE(std::isnan(dem.z.at(1, 1)));
  EXPECT_EQ(dem.z.at(1, 2), 65);
}

TEST(TerrainDem, BadDemsAreRefusedWithAClearMessage) {
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"flat", std::string(kHeader) + "5 5 5 5 5 5 5 5 5",
       "the DEM is flat (every raster is at 5 m)"},
      {"all NODATA",
       "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -1\n"
       "-1 -1 -1 -1 -1 -1 -1 -1 -1",
       "every value is NODATA"},
      {"one row", "ncols 4\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 10\n1 2 3 4",
       "1 row(s) and 4 column(s); at least 3 of each"},
      {"NaN", std::string(kHeader) + "1 2 3\n4 nan 6\n7 8 9",
       "line 7 (row 2, column 2): 'nan' is not a finite"},
      {"too few values", std::string(kHeader) + "1 2 3 4 5 6 7 8", "file holds only 8"},
      {"too many values", std::string(kHeader) + "1 2 3 4 5 6 7 8 9 10",
       "more values than the 3 rows"},
      {"header far too large",
       "ncols 30000\nnrows 30000\nxllcorner 0\nyllcorner 0\ncellsize 10\n1 2 3", "far too short"},
      {"too many columns", "ncols 40000\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 10\n",
       "at most 32767"},
      {"not a number", std::string(kHeader) + "1 2 3 4 x5 6 7 8 9", "'x5' is not a number"},
      {"no cellsize", "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\n1 2 3 4 5 6 7 8 9",
       "no cellsize"},
      {"unknown keyword", std::string(kHeader) + "dx 10\n1 2 3 4 5 6 7 8 9",
       "unknown header entry 'dx'"},
      {"negative elevation", std::string(kHeader) + "1 2 3 4 -5 6 7 8 9",
       "relief.out can hold only 0"},
      {"fractional count", "ncols 3.5\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 10\n1",
       "whole number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string msg = error_of(c.text);
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    EXPECT_EQ(msg.rfind("t.asc: ", 0), 0u) << "the message names the file: " << msg;
  }
}

TEST(TerrainDem, KalvorFieldsStayEightCharactersWide) {
  const struct {
    double v;
    int decimals;
    const char* text;
  } cases[] = {
      {12.345, 2, "   12.35"},    {0.00012, 4, "  0.0001"},    {123456.789, 2, "  123457"},
      {1234567.0, 2, " 1234567"}, {12345678.0, 2, "12345678"}, {1.5e11, 2, " 1.5e+11"},
  };
  for (const auto& c : cases) EXPECT_EQ(terrain::real_field(c.v, c.decimals), c.text) << c.v;
  EXPECT_EQ(terrain::int_field(120), "     120");
  EXPECT_EQ(terrain::int_field(12345678), "12345678");
  EXPECT_EQ(terrain::int_field(1234567890), " 1.2e+09") << "a long count keeps its columns";
}

// Formatted text longer than the formatting buffer (a long DEM path) is written whole.
TEST(TerrainOutput, LongFormattedTextIsWrittenWhole) {
  const std::filesystem::path path =
      std::filesystem::path(testing::TempDir()) / ("terrain_output_" + std::to_string(::getpid()));
  const std::string long_path(3000, 'd');
  terrain::OutputFile out(path);
  out.printf("source: %s\nrows: %d\n", long_path.c_str(), 12);
  out.close();
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "source: " + long_path + "\nrows: 12\n");
  std::filesystem::remove(path);
}

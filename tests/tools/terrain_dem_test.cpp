// Reading DEMs through GDAL and checking them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dem.h"
#include "dem_fixtures.h"
#include "fixed_fields.h"
#include "output_file.h"
#include "terrain_error.h"

namespace {

// Writes small DEMs, as text in GDAL's memory file system or as real files in a temporary folder,
// reads them with terrain::read_dem() and checks either the values or the refusal. error_of()
// joins reading and checking into one message, which the refusal tests compare with the expected
// words and the file's path. Files under /vsimem/ stay until they are unlinked or the process
// ends. The last two tests leave DEMs aside and check how numbers and long text are formatted for
// output.
const char* kHeader = "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 10\n";

// The message that stops reading and checking `path`, or "" when accepted.
std::string error_of(const std::string& path, const terrain::DemOptions& options = {}) {
  // check_dem() runs only on a DEM that was read without error, so the message may come from
  // either step. Exceptions of other types pass through and fail the test.
  try {
    terrain::check_dem(terrain::read_dem(path, options));
  } catch (const terrain::TerrainError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(TerrainDem, ReadsAnAsciiGridWithItsHeaderVariants) {
  // The line breaks do not follow the rows: six numbers are dealt out three to a row, giving 1 2 3
  // and 4 -1 65. Keys in either case, CRLF line ends and a plus sign with an exponent have to be
  // read too.
  const std::string path = fixture::text_file(
      "variants.asc",
      "NCOLS 3\r\nnrows 2\r\nxllcenter 5\r\nYLLCENTER 15\r\ncellsize 10\r\nNODATA_value -1\r\n"
      "1 2\r\n3 4 -1\r\n+6.5e1\r\n");
  const terrain::Dem dem = terrain::read_dem(path);
  EXPECT_EQ(dem.z.nrows, 2);
  EXPECT_EQ(dem.z.ncols, 3);
  EXPECT_DOUBLE_EQ(dem.cellsize, 10);
  EXPECT_DOUBLE_EQ(dem.xll, 0);  // centre of the lower-left raster less half a raster
  EXPECT_DOUBLE_EQ(dem.yll, 10);
  EXPECT_EQ(dem.z.at(0, 0), 1);
  EXPECT_EQ(dem.z.at(1, 0), 4);
  // -1 is this file's NODATA_value and arrives as NaN, which equals nothing, itself included;
  // hence isnan() and not a comparison.
  EXPECT_TRUE(std::isnan(dem.z.at(1, 1)));
  EXPECT_EQ(dem.z.at(1, 2), 65);
  EXPECT_EQ(dem.geo.crs_name, "none");
  ASSERT_EQ(dem.geo.notes.size(), 1u);
  EXPECT_EQ(dem.geo.notes[0], "no coordinate system: the raster size is taken as metres");
  VSIUnlink(path.c_str());
}

// As the format's readers do, a grid without a NODATA_value line has -9999 as no data.
TEST(TerrainDem, AnAsciiGridWithoutNoDataLineTakesMinus9999AsNoData) {
  const std::string path =
      fixture::text_file("no_nodata.asc", std::string(kHeader) + "1 2 3\n4 -9999 6\n7 8 9\n");
  for (const terrain::Dem& dem : {terrain::read_dem(path), terrain::read_raster(path)}) {
    EXPECT_TRUE(std::isnan(dem.z.at(1, 1)));
    EXPECT_EQ(dem.z.at(1, 2), 6);
  }
  VSIUnlink(path.c_str());
}

TEST(TerrainDem, BadAsciiGridsAreRefusedWithAClearMessage) {
  // Some cases sit just past a limit. relief.out holds hundred-thousandths of a metre in 32 bits
  // signed, so -21475 m would be -2147500000, below -2147483648. 1e39 fits a double but not a
  // float, which ends near 3.4e38. The 40000 x 3 grid has 240000 characters, two for each of its
  // 120000 values, so it is long enough for its header and the column limit is what refuses it.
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
       "row 2, column 2: 'nan' is not a finite elevation"},
      {"beyond single precision", std::string(kHeader) + "1 2 1e39\n4 5 6\n7 8 9",
       "row 1, column 3: 1e+39 is too large for single precision"},
      {"too few values", std::string(kHeader) + "1 2 3 4 5 6 7 8", "cannot read row 3"},
      {"too many columns",
       "ncols 40000\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 10\n" + std::string(240000, '1'),
       "40000 columns; at most 32767"},
      {"header far too large",
       "ncols 30000\nnrows 30000\nxllcorner 0\nyllcorner 0\ncellsize 10\n1 2 3", "far too short"},
      {"not a raster", "just some text\n", "cannot be read as a raster"},
      {"below what relief.out holds", std::string(kHeader) + "1 2 3 4 -21475 6 7 8 9",
       "row 2, column 2: the elevation -21475 m is outside what relief.out can hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = fixture::text_file("t.asc", c.text);
    const std::string msg = error_of(path);
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    EXPECT_EQ(msg.rfind(path + ": ", 0), 0u) << "the message names the file: " << msg;
    VSIUnlink(path.c_str());
  }
}

// Land below sea level is terrain like any other: relief.out holds it signed.
TEST(TerrainDem, LandBelowSeaLevelIsAccepted) {
  const std::string path =
      fixture::text_file("low.asc", std::string(kHeader) + "-1 -2 -3\n-4 -50.5 -6\n-7 -8 -9\n");
  EXPECT_EQ(error_of(path), "");
  VSIUnlink(path.c_str());
}

TEST(TerrainDem, BadRastersOfOtherKindsAreRefusedWithAClearMessage) {
  const std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / ("terrain_dem_bad_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  fixture::Raster square = fixture::valley(6, 6);
  square.epsg = 32617;
  // huge keeps its empty z, so fixture::write() makes a sparse GeoTIFF; filled, its 29000 x 29000
  // floats would take about 3.4 GB.
  fixture::Raster rotated = square, oblong = square, degrees = fixture::valley(6, 6), huge;
  // Entries 2 and 4 of the geotransform are the rotation terms; they are zero on a north-up grid.
  rotated.gt = {500000, 30, 5, 4000000, 5, -30};
  oblong.gt = {500000, 30, 0, 4000000, 0, -20};
  degrees.gt = {-81, 0.001, 0, 45, 0, -0.001};
  degrees.epsg = 4326;
  // 5.8 degrees square in the north (an empty sparse file): one UTM zone
  // wide, but too many rasters for one grid at the size GDAL suggests.
  huge.rows = huge.cols = 29000;
  huge.gt = {-120, 0.0002, 0, 70, 0, -0.0002};
  huge.epsg = 4326;
  // 30 degrees square: wider than a UTM zone.
  fixture::Raster wide = huge;
  // 30000 rasters of 0.001 degrees make 30.00 degrees, and 30000 stays below 32767, so the span
  // and not the row limit is refused.
  wide.rows = wide.cols = 30000;
  wide.gt = {-120, 0.001, 0, 70, 0, -0.001};
  const struct {
    const char* what;
    fixture::Raster raster;
    bool reproject;
    const char* message;
  } cases[] = {
      {"rotated", rotated, true, "the raster grid is rotated"},
      {"not square", oblong, true, "the pixels are not square (30 x 20 map units)"},
      {"degrees with --no-reproject", degrees, false,
       "geographic coordinates (degrees), and --no-reproject is given; reproject it first, e.g. "
       "with: gdalwarp -t_srs EPSG:32617 -r bilinear -tr "},
      {"reprojection too large", huge, true, "columns; at most 32767 rows and columns"},
      {"wider than a UTM zone", wide, true,
       "the DEM spans 30.00 degrees of longitude, more than the 6 degrees of one UTM zone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (dir / "bad.tif").string();
    fixture::write(c.raster, path, "GTiff");
    terrain::DemOptions options;
    options.reproject = c.reproject;
    const std::string msg = error_of(path, options);
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    EXPECT_EQ(msg.rfind(path + ": ", 0), 0u) << msg;
  }
  // A Zarr group of two arrays opens as a raster with no band of its own.
  const std::filesystem::path zarr = dir / "group.zarr";
  std::filesystem::create_directories(zarr / "a");
  std::ofstream(zarr / ".zgroup") << R"({"zarr_format":2})";
  std::ofstream(zarr / "a/.zarray")
      << R"({"chunks":[3,3],"compressor":null,"dtype":"<f4","fill_value":0,"filters":null,)"
      << R"("order":"C","shape":[3,3],"zarr_format":2})";
  std::ofstream(zarr / "a/.zattrs") << R"({"_ARRAY_DIMENSIONS":["y","x"]})";
  // copy() without options takes the files directly inside a, which is all a second array needs.
  // No chunk files exist: fill_value supplies the data.
  std::filesystem::copy(zarr / "a", zarr / "b");
  EXPECT_EQ(error_of(zarr.string()),
            zarr.string() +
                ": the file holds no raster band; it holds several rasters: give one "
                "of them, e.g. ZARR:\"" +
                zarr.string() + "\":/b");
  // The array named in the message above is opened by that same name; getting as far as the
  // georeferencing check proves that the hint works.
  const std::string array = "ZARR:\"" + zarr.string() + "\":/b";
  EXPECT_EQ(error_of(array), array +
                                 ": the raster has no georeferencing, so the size of its "
                                 "pixels is unknown")
      << "the raster it names opens";
  const std::string missing = (dir / "missing.tif").string();
  EXPECT_EQ(error_of(missing), missing + ": cannot open the file: it does not exist");
  std::filesystem::remove_all(dir);
}

TEST(TerrainDem, KalvorFieldsStayEightCharactersWide) {
  // A number that does not fit loses decimals first, then turns to an exponent: 123456.789 with
  // two decimals would be 123456.79, nine characters, so it becomes 123457; 1.5e11 has twelve
  // digits and keeps its exponent. A ninth character would push the fields after it out of their
  // columns.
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
  // The rows line has to follow the 3000 characters too, so a cut anywhere in the text fails.
  EXPECT_EQ(text.str(), "source: " + long_path + "\nrows: 12\n");
  std::filesystem::remove(path);
}

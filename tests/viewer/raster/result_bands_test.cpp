// The results GeoTIFF reader: band names and units, values on the project's grid with no-data as
// NaN, and the files it refuses with a message naming them.

#include "raster/result_bands.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../results_fixture.h"
#include "scratch_dir.h"

namespace rillview {
namespace {

using testing::FixtureBand;
using testing::writeResultsTif;

class ResultBandsTest : public testing::ScratchDir {};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(ResultBandsTest, ReadsNamesUnitsAndValuesLineOneBeingRowOne) {
  // 2 rows x 3 columns, no-data NaN; the third band has no name. A GeoTIFF has one no-data value
  // for all its bands: a file of another program may mark it with -9999.
  const std::string tif = path("results.tif");
  ASSERT_TRUE(writeResultsTif(tif, 2, 3,
                              {{"sediment_out_t", "t", {1, 2, 3, 4, kNaN, 6}},
                               {"runoff_out_in", "in", {0, 0.5f, 0, 7, 8, 9}},
                               {"", "", {0, 0, 0, 0, 0, 0}}}));
  const std::string sentinel = path("sentinel.tif");
  ASSERT_TRUE(writeResultsTif(sentinel, 2, 3,
                              {{"runoff_out_in", "in", {-9999, 0.5f, 0, 7, 8, -9999}, -9999}}));
  const ResultFile file = read_result_bands(tif, 2, 3);
  ASSERT_TRUE(file.ok) << file.message;
  ASSERT_EQ(file.bands.size(), 3u);
  EXPECT_EQ(file.bands[0].name, "sediment_out_t");
  EXPECT_EQ(file.bands[0].unit, "t");
  EXPECT_EQ(file.bands[1].unit, "in");
  EXPECT_EQ(file.bands[2].name, "band 3");
  EXPECT_EQ(file.bands[2].unit, "");

  const ResultBand sediment = read_result_band(tif, "sediment_out_t", 2, 3);
  ASSERT_TRUE(sediment.ok) << sediment.message;
  EXPECT_EQ(sediment.values(1, 1), 1);
  EXPECT_EQ(sediment.values(3, 1), 3);
  EXPECT_EQ(sediment.values(1, 2), 4);
  EXPECT_TRUE(std::isnan(sediment.values(2, 2)));
  EXPECT_TRUE(std::isnan(sediment.values(0, 1)));  // row and column 0 hold no raster
  EXPECT_EQ(sediment.cells_with_data, 5);

  const ResultBand runoff = read_result_band(sentinel, "runoff_out_in", 2, 3);
  ASSERT_TRUE(runoff.ok) << runoff.message;
  EXPECT_TRUE(std::isnan(runoff.values(1, 1)));
  EXPECT_TRUE(std::isnan(runoff.values(3, 2)));
  EXPECT_EQ(runoff.values(3, 1), 0);  // 0 is a value, not missing
  EXPECT_EQ(runoff.cells_with_data, 4);
}

TEST_F(ResultBandsTest, RefusesWithAMessageNamingTheFile) {
  const std::string tif = path("results.tif");
  ASSERT_TRUE(writeResultsTif(tif, 2, 3, {{"sediment_out_t", "t", {1, 2, 3, 4, 5, 6}}}));
  const std::string text = write("cells.csv", "cell,sediment_out_t\n1,2\n");
  struct Case {
    const char* name;
    std::string file;
    int rows, cols;
    std::string band;
    std::string message;
  };
  const Case cases[] = {
      {"missing file", path("none.tif"), 2, 3, "sediment_out_t",
       "Error --- " + path("none.tif") + " is not a GeoTIFF that can be read!"},
      {"not a GeoTIFF", text, 2, 3, "sediment_out_t",
       "Error --- " + text + " is not a GeoTIFF that can be read!"},
      {"other size", tif, 3, 2, "sediment_out_t",
       "Error --- " + tif + " has 2 rows and 3 columns, the project 3 rows and 2 columns!"},
      {"no such band", tif, 2, 3, "sediment_t",
       "Error --- " + tif + " has no band named sediment_t!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ResultBand band = read_result_band(c.file, c.band, c.rows, c.cols);
    EXPECT_FALSE(band.ok);
    EXPECT_EQ(band.message, c.message);
    EXPECT_TRUE(band.values.empty());
    if (c.band == "sediment_out_t") {
      const ResultFile file = read_result_bands(c.file, c.rows, c.cols);
      EXPECT_FALSE(file.ok);
      EXPECT_EQ(file.message, c.message);
    }
  }
}

}  // namespace
}  // namespace rillview

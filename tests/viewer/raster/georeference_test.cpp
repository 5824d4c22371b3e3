// Where the project lies on the map: the geotransform terraingen records in generated.txt, the
// GeoTIFF's own when that is missing, and the map coordinates of a raster's centre.

#include "raster/georeference.h"

#include <gdal.h>
#include <gdal_frmts.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include "scratch_dir.h"

namespace rillview {
namespace {

class GeoreferenceTest : public testing::ScratchDir {};

// A 2 x 3 GeoTIFF with the given geotransform, in UTM zone 14 north.
void writeReliefTif(const std::string& path, std::array<double, 6> t) {
  GDALRegister_GTiff();
  GDALDatasetH ds =
      GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), 3, 2, 1, GDT_Float32, nullptr);
  ASSERT_NE(ds, nullptr);
  GDALSetGeoTransform(ds, t.data());
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 32614);
  GDALSetSpatialRef(ds, srs);
  OSRDestroySpatialReference(srs);
  GDALClose(ds);
}

TEST_F(GeoreferenceTest, RasterCentresFromTheStampFileOrTheReliefGeoTiff) {
  // As terraingen writes it: 30 m rasters, the grid's top-left corner at (500000, 4000000).
  write("generated.txt",
        "Terrain working directory written by terraingen.\n"
        "source: dem.tif\n"
        "coordinate system: WGS 84 / UTM zone 14N\n"
        "geotransform: 500000, 30, 0, 4000000, 0, -30\n"
        "coordinate system WKT: PROJCS[...]\n"
        "rows: 2\n");
  const Georeference stamp = read_georeference(dir());
  ASSERT_TRUE(stamp.known);
  EXPECT_EQ(stamp.source, path("generated.txt"));
  EXPECT_EQ(stamp.crs_name, "WGS 84 / UTM zone 14N");
  struct Case {
    const char* name;
    int col, row;
    double x, y;
  };
  const Case cases[] = {
      {"first raster", 1, 1, 500015, 3999985},
      {"row 2, column 3", 3, 2, 500075, 3999955},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MapPoint p = raster_centre(stamp, c.col, c.row);
    EXPECT_DOUBLE_EQ(p.x, c.x);
    EXPECT_DOUBLE_EQ(p.y, c.y);
  }

  // Without the stamp, relief.tif has the grid's place.
  std::filesystem::remove(path("generated.txt"));
  EXPECT_FALSE(read_georeference(dir()).known);
  writeReliefTif(path("relief.tif"), {600000, 10, 0, 3500000, 0, -10});
  const Georeference tif = read_georeference(dir());
  ASSERT_TRUE(tif.known);
  EXPECT_EQ(tif.source, path("relief.tif"));
  EXPECT_NE(tif.crs_name.find("UTM zone 14N"), std::string::npos) << tif.crs_name;
  const MapPoint p = raster_centre(tif, 2, 2);
  EXPECT_DOUBLE_EQ(p.x, 600015);
  EXPECT_DOUBLE_EQ(p.y, 3499985);
}

TEST_F(GeoreferenceTest, AStampWithoutAUsableGeotransformIsNoGeoreference) {
  const char* texts[] = {
      "geotransform: 500000, 30, 0, 4000000, 0\n",          // five numbers
      "geotransform: 500000, 0, 0, 4000000, 0, -30\n",      // no pixel size
      "geotransform: 500000, 30, 0, nan, 0, -30\n",         // not finite
      "geotransform: 500000, 30, 0, 4000000, 0, -30, 7\n",  // a seventh
      "source: dem.tif\n",                                  // none at all
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Georeference geo;
    EXPECT_FALSE(parse_georeference(text, geo));
    write("generated.txt", text);
    EXPECT_FALSE(read_georeference(dir()).known);
  }
  Georeference crlf;
  EXPECT_TRUE(parse_georeference("geotransform: 1, 2, 0, 3, 0, -2\r\n", crlf));
  EXPECT_EQ(crlf.transform[5], -2);
}

}  // namespace
}  // namespace rillview

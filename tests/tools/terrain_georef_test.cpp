// DEMs of different formats and coordinate systems: what reaches the project,
// and the georeferenced GeoTIFFs written beside it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "dem.h"
#include "dem_fixtures.h"
#include "project.h"
#include "working_dir_reader.h"

namespace fs = std::filesystem;

namespace {

class TerrainGeoref : public testing::Test {
 protected:
  void SetUp() override {
    base = fs::path(testing::TempDir()) /
           ("terrain_georef_" +
            std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
  }
  void TearDown() override { fs::remove_all(base); }

  fs::path generate(const fs::path& dem_path, const std::string& out) {
    terrain::Settings s;
    s.threshold_ha = 0.9;  // 10 rasters of 30 m
    s.pixels_per_cell = 3;
    terrain::write_project(terrain::build_project(terrain::read_dem(dem_path.string()), s),
                           base / out, false);
    return base / out;
  }
  fs::path base;
};

struct GeoTiff {
  int rows = 0, cols = 0;
  std::array<double, 6> gt{};
  std::string epsg;
  double nodata = 0;
  std::vector<double> v;
};

GeoTiff open_geotiff(const fs::path& path) {
  GeoTiff g;
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  EXPECT_NE(ds, nullptr) << path;
  if (!ds) return g;
  EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(ds)), "GTiff");
  g.rows = GDALGetRasterYSize(ds);
  g.cols = GDALGetRasterXSize(ds);
  GDALGetGeoTransform(ds, g.gt.data());
  if (OGRSpatialReferenceH srs = GDALGetSpatialRef(ds)) {
    const char* code = OSRGetAuthorityCode(srs, nullptr);
    g.epsg = code ? code : "?";
  }
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  g.nodata = GDALGetRasterNoDataValue(band, nullptr);
  g.v.resize(static_cast<size_t>(g.rows) * g.cols);
  EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, g.cols, g.rows, g.v.data(), g.cols, g.rows,
                         GDT_Float64, 0, 0),
            CE_None);
  GDALClose(ds);
  return g;
}

}  // namespace

// The same values as a GeoTIFF and as an ASCII grid (under the same file
// name, which the tables quote) give the same project, byte for byte; only
// generated.txt tells them apart, by the source and by its coordinate
// system's description (the grid's .prj is ESRI's WKT).
TEST_F(TerrainGeoref, GeoTiffAndAsciiGridGiveTheSameProject) {
  fixture::Raster r = fixture::valley(14, 9);
  r.gt = {500000, 30, 0, 4000420, 0, -30};
  r.epsg = 32617;
  fs::create_directories(base / "tif");
  fs::create_directories(base / "asc");
  fixture::write(r, base / "tif/dem", "GTiff");
  fixture::write(r, base / "asc/dem", "AAIGrid");
  const fs::path a = generate(base / "tif/dem", "from_tif");
  const fs::path b = generate(base / "asc/dem", "from_asc");
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(a)) {
    const std::string name = e.path().filename().string();
    ++files;
    if (name == "generated.txt") continue;
    EXPECT_EQ(wd::slurp(e.path()), wd::slurp(b / name)) << name;
  }
  EXPECT_EQ(files, static_cast<size_t>(std::distance(fs::directory_iterator(b), {})));
  const std::vector<std::string> la = wd::lines(a / "generated.txt");
  const std::vector<std::string> lb = wd::lines(b / "generated.txt");
  ASSERT_EQ(la.size(), lb.size());
  for (size_t i = 0; i < la.size(); ++i) {
    if (la[i].rfind("source: ", 0) == 0 || la[i].rfind("coordinate system WKT: ", 0) == 0) continue;
    EXPECT_EQ(la[i], lb[i]);
  }
  EXPECT_EQ(wd::items(a / "karvencnt.inp").at(87), "30.000");
  EXPECT_NE(wd::slurp(a / "generated.txt")
                .find("coordinate system: WGS 84 / UTM zone 17N (EPSG:32617)\n"
                      "geotransform: 500000, 30, 0, 4000420, 0, -30\n"),
            std::string::npos);
}

// Both GeoTIFFs lie on the project's grid in its coordinate system, row 1 at
// the top: the filled elevations and the subwatershed codes of subwta.out.
TEST_F(TerrainGeoref, GeoTiffsOpenWithTheProjectsGridAndCoordinateSystem) {
  fixture::Raster r = fixture::valley(12, 8);
  r.gt = {600000, 30, 0, 5000360, 0, -30};
  r.epsg = 32633;
  fixture::write(r, base / "dem.tif", "GTiff");
  const fs::path out = generate(base / "dem.tif", "project");
  const std::array<double, 6> gt{600000, 30, 0, 5000360, 0, -30};
  const wd::Raster subwta = wd::binary_raster(out / "subwta.out", 12, 8, 4);
  const wd::Raster relief = wd::binary_raster(out / "relief.out", 12, 8, 4);
  const GeoTiff s = open_geotiff(out / "subwta.tif");
  const GeoTiff e = open_geotiff(out / "relief.tif");
  for (const GeoTiff* g : {&s, &e}) {
    EXPECT_EQ(g->rows, 12);
    EXPECT_EQ(g->cols, 8);
    EXPECT_EQ(g->gt, gt);
    EXPECT_EQ(g->epsg, "32633");
  }
  EXPECT_EQ(s.nodata, 0);
  for (int row = 1; row <= 12; ++row)
    for (int col = 1; col <= 8; ++col) {
      const size_t i = static_cast<size_t>(row - 1) * 8 + col - 1;
      EXPECT_EQ(s.v[i], subwta.at(row, col)) << row << "," << col;
      EXPECT_NEAR(e.v[i], static_cast<int32_t>(relief.at(row, col)) / 1e5, 1e-4)
          << row << "," << col;
    }
}

// A DEM in degrees near 45 N, its pixels about square on the ground, is
// reprojected to the UTM zone of its centre at a raster size within 1 % of
// its pixel's size in metres there; the project and the console say so.
TEST_F(TerrainGeoref, AGeographicDemIsReprojectedToTheUtmZoneOfItsCentre) {
  fixture::Raster r = fixture::valley(30, 30);
  const double dy = 1.0 / 1200, dx = dy / std::cos(45.0 * M_PI / 180);
  r.gt = {-81.01, dx, 0, 45.01, 0, -dy};
  r.epsg = 4326;
  fixture::write(r, base / "dem.tif", "GTiff");

  // The centre pixel's sides in metres, with GDAL's own transformation.
  OGRSpatialReferenceH wgs = OSRNewSpatialReference(nullptr), utm = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(wgs, 4326);
  OSRImportFromEPSG(utm, 32617);
  OSRSetAxisMappingStrategy(wgs, OAMS_TRADITIONAL_GIS_ORDER);
  OSRSetAxisMappingStrategy(utm, OAMS_TRADITIONAL_GIS_ORDER);
  OGRCoordinateTransformationH ct = OCTNewCoordinateTransformation(wgs, utm);
  double x[3] = {r.gt[0] + 15 * dx, r.gt[0] + 16 * dx, r.gt[0] + 15 * dx};
  double y[3] = {r.gt[3] - 15 * dy, r.gt[3] - 15 * dy, r.gt[3] - 16 * dy};
  ASSERT_TRUE(OCTTransform(ct, 3, x, y, nullptr));
  OCTDestroyCoordinateTransformation(ct);
  OSRRelease(wgs);
  OSRRelease(utm);
  const double width = std::hypot(x[1] - x[0], y[1] - y[0]);
  const double height = std::hypot(x[2] - x[0], y[2] - y[0]);
  ASSERT_NEAR(width / height, 1, 0.01) << "the fixture's pixels are square on the ground";

  const terrain::Dem dem = terrain::read_dem((base / "dem.tif").string());
  EXPECT_NEAR(dem.cellsize / std::sqrt(width * height), 1, 0.01) << dem.cellsize;
  EXPECT_EQ(dem.geo.crs_name, "WGS 84 / UTM zone 17N (EPSG:32617)");
  EXPECT_EQ(dem.geo.source_crs, "WGS 84 (EPSG:4326)");
  EXPECT_NEAR(dem.z.nrows, 30, 2);
  EXPECT_NEAR(dem.z.ncols, 30, 2);

  const fs::path out = generate(base / "dem.tif", "project");
  const std::string stamp = wd::slurp(out / "generated.txt");
  EXPECT_NE(stamp.find("note: reprojected from geographic coordinates (WGS 84 (EPSG:4326)) to "
                       "UTM zone 17, WGS 84 / UTM zone 17N (EPSG:32617), bilinear, raster size "),
            std::string::npos)
      << stamp;
  const GeoTiff g = open_geotiff(out / "relief.tif");
  EXPECT_EQ(g.epsg, "32617");
  EXPECT_DOUBLE_EQ(g.gt[1], dem.cellsize);
  EXPECT_EQ(wd::items(out / "karvencnt.inp").at(52), std::to_string(dem.z.nrows));
}

// Coordinates in US survey feet give a raster size in metres; elevations
// follow the band's unit, or the coordinates' when the band names none.
TEST_F(TerrainGeoref, ADemInFeetGivesMetres) {
  constexpr double kUsFoot = 1200.0 / 3937.0;
  const struct {
    const char* what;
    const char* unit;
    double metres_per_unit;
  } cases[] = {
      {"elevations in feet", "ft", 0.3048},
      {"elevations in metres", "m", 1},
      {"elevations in the coordinates' unit", "", kUsFoot},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::Raster r = fixture::valley(5, 5);
    r.gt = {2000000, 100, 0, 10000000, 0, -100};
    r.epsg = 2277;  // NAD83 / Texas Central (ftUS)
    r.unit = c.unit;
    fixture::write(r, base / "feet.tif", "GTiff");
    const terrain::Dem dem = terrain::read_dem((base / "feet.tif").string());
    EXPECT_NEAR(dem.cellsize, 100 * kUsFoot, 1e-9);
    for (size_t i = 0; i < r.z.size(); ++i)
      ASSERT_FLOAT_EQ(dem.z[i], static_cast<float>(r.z[i] * c.metres_per_unit)) << i;
    EXPECT_EQ(dem.geo.transform, r.gt) << "the grid stays in the map's own units";
    ASSERT_FALSE(dem.geo.notes.empty());
    EXPECT_EQ(dem.geo.notes[0],
              "coordinates in US survey foot: raster size 100 US survey foot = 30.480 m");
  }
}

// A grid stored south row first is read north up and keeps its place.
TEST_F(TerrainGeoref, ASouthUpGridIsReadNorthUp) {
  fixture::Raster r = fixture::valley(4, 3);
  r.gt = {1000, 10, 0, 2000, 0, 10};  // row 1 is the southern edge, y 2000 to 2010
  fixture::write(r, base / "south_up.tif", "GTiff");
  const terrain::Dem dem = terrain::read_dem((base / "south_up.tif").string());
  EXPECT_EQ(dem.z.at(0, 1), r.z[3 * 3 + 1]);
  EXPECT_EQ(dem.z.at(3, 1), r.z[1]);
  EXPECT_DOUBLE_EQ(dem.yll, 2000);
  EXPECT_EQ(dem.geo.transform, (std::array<double, 6>{1000, 10, 0, 2040, 0, -10}));
}

#include "dem.h"

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_alg.h>
#include <gdal_utils.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

#include "gdal_support.h"
#include "relief_scale.h"
#include "terrain_error.h"

namespace terrain {
namespace {

// ESRI grid readers take -9999 as no data when a grid has no NODATA_value line.
constexpr double kAsciiGridNoData = -9999;
constexpr double kMetresPerFoot = 0.3048;
constexpr double kMetresPerUsSurveyFoot = 1200.0 / 3937.0;
constexpr double kSquareTolerance = 1e-6;  // relative difference of pixel width and height
constexpr double kPi = 3.14159265358979323846;

std::string number_text(double v) {
  std::ostringstream s;
  s.precision(15);
  s << v;
  return s.str();
}

std::string fixed_text(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

[[noreturn]] void fail(const std::string& path, const std::string& what) {
  throw TerrainError(path + ": " + what);
}

// An opened raster, band 1, with its grid normalised to north up.
struct Source {
  gdal::Dataset ds;
  GDALRasterBandH band = nullptr;
  int rows = 0, cols = 0;
  std::array<double, 6> gt{};
  bool flip = false;                   // the file's rows run from south to north
  OGRSpatialReferenceH srs = nullptr;  // owned by ds; null when the file has none
  bool has_nodata = false;
  double nodata = 0;
  bool float32 = false;  // band stored in single precision

  bool geographic() const { return srs && OSRIsGeographic(srs); }
  bool is_nodata(double v) const {
    if (!has_nodata) return false;
    if (std::isnan(nodata)) return std::isnan(v);
    if (v == nodata) return true;
    // A single-precision band holds the no-data value rounded to float.
    return float32 && std::abs(nodata) <= std::numeric_limits<float>::max() &&
           static_cast<float>(v) == static_cast<float>(nodata);
  }
};

Source open_source(const std::string& path) {
  gdal::ErrorTrap trap;
  // ASCII grids are read in double precision, so that a value too large for
  // single precision is seen and reported rather than read as infinity.
  const GDALDriverH driver = GDALIdentifyDriverEx(path.c_str(), GDAL_OF_RASTER, nullptr, nullptr);
  const bool ascii_grid = driver && std::string(GDALGetDriverShortName(driver)) == "AAIGrid";
  const char* ascii_options[] = {"DATATYPE=Float64", nullptr};
  Source s;
  s.ds.reset(GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr,
                        ascii_grid ? ascii_options : nullptr, nullptr));
  if (!s.ds) {
    // GDAL also opens names that are not files (subdatasets, /vsi paths).
    std::error_code ec;
    if (path.rfind("/vsi", 0) != 0 && path.find(':') == std::string::npos &&
        !std::filesystem::exists(path, ec))
      fail(path, "cannot open the file: it does not exist");
    fail(path, "cannot be read as a raster (not a format GDAL knows, or damaged)");
  }
  if (GDALGetRasterCount(s.ds.get()) < 1) {
    // A container of several rasters (netCDF, HDF, Zarr) names them as subdatasets.
    const char* first =
        CSLFetchNameValue(GDALGetMetadata(s.ds.get(), "SUBDATASETS"), "SUBDATASET_1_NAME");
    fail(path,
         std::string("the file holds no raster band") +
             (first ? std::string("; it holds several rasters: give one of them, e.g. ") + first
                    : std::string()));
  }
  s.rows = GDALGetRasterYSize(s.ds.get());
  s.cols = GDALGetRasterXSize(s.ds.get());
  s.band = GDALGetRasterBand(s.ds.get(), 1);
  int has = 0;
  s.nodata = GDALGetRasterNoDataValue(s.band, &has);
  s.has_nodata = has != 0;
  if (!s.has_nodata && ascii_grid) s.has_nodata = true, s.nodata = kAsciiGridNoData;
  s.float32 = GDALGetRasterDataType(s.band) == GDT_Float32;
  s.srs = GDALGetSpatialRef(s.ds.get());
  // Every value of an ASCII grid takes a character and a separator at least:
  // a header that declares more values than the file holds is refused before
  // a grid of that size is allocated.
  VSIStatBufL st;
  const double values = static_cast<double>(s.rows) * s.cols;
  if (ascii_grid && VSIStatL(path.c_str(), &st) == 0 && values > st.st_size / 2.0 + 1)
    fail(path, "the header declares " + std::to_string(s.rows) + " rows x " +
                   std::to_string(s.cols) + " columns = " + number_text(values) +
                   " values, but the file is far too short for them");

  if (GDALGetGeoTransform(s.ds.get(), s.gt.data()) != CE_None)
    fail(path, "the raster has no georeferencing, so the size of its pixels is unknown");
  if (s.gt[2] != 0 || s.gt[4] != 0)
    fail(path,
         "the raster grid is rotated; only north-up grids can be used (gdalwarp makes one "
         "north up)");
  if (!(s.gt[1] > 0) || s.gt[5] == 0 || !std::isfinite(s.gt[0] + s.gt[3] + s.gt[5]))
    fail(path,
         "the raster's geotransform is mirrored or degenerate; only north-up grids can be used");
  if (s.gt[5] > 0) {  // south up: held north up in memory
    s.flip = true;
    s.gt[3] += s.gt[5] * s.rows;
    s.gt[5] = -s.gt[5];
  }
  return s;
}

void check_side(const std::string& path, int rows, int cols, const std::string& what) {
  if (rows > kMaxRasterSide || cols > kMaxRasterSide)
    fail(path, what + " " + std::to_string(rows) + " rows and " + std::to_string(cols) +
                   " columns; at most " + std::to_string(kMaxRasterSide) +
                   " rows and columns are supported");
}

void check_square(const Source& s, const std::string& path) {
  const double w = s.gt[1], h = -s.gt[5];
  if (std::abs(w - h) > kSquareTolerance * std::max(w, h))
    fail(path, "the pixels are not square (" + number_text(w) + " x " + number_text(h) +
                   " map units); only square pixels can be used (gdalwarp -tr makes them square)");
}

// Reads band 1 north up; no-data becomes NaN, every value is multiplied by
// `scale`. A NaN that is not the no-data value stops when `nan_is_error`; a
// value that no float holds always stops. Rows and columns in messages are
// the file's own, from 1.
Grid<float> read_values(const Source& s, const std::string& path, bool nan_is_error, double scale) {
  gdal::ErrorTrap trap;
  Grid<float> g(s.rows, s.cols);
  // Read a band of whole blocks at a time, so that no block is decoded twice.
  int block_cols = 0, block_rows = 0;
  GDALGetBlockSize(s.band, &block_cols, &block_rows);
  constexpr size_t kChunkBytes = 64 << 20;
  const int max_rows = static_cast<int>(
      std::max<size_t>(1, kChunkBytes / (sizeof(double) * static_cast<size_t>(s.cols))));
  const int chunk = std::clamp(block_rows, 1, max_rows);
  std::vector<double> buf(static_cast<size_t>(s.cols) * chunk);
  const float missing = std::numeric_limits<float>::quiet_NaN();
  const char* what = nan_is_error ? "elevation" : "value";
  for (int r0 = 0; r0 < s.rows; r0 += chunk) {
    const int n = std::min(chunk, s.rows - r0);
    if (GDALRasterIO(s.band, GF_Read, 0, r0, s.cols, n, buf.data(), s.cols, n, GDT_Float64, 0, 0) !=
        CE_None)
      fail(path, (n == 1 ? "cannot read row " + std::to_string(r0 + 1)
                         : "cannot read rows " + std::to_string(r0 + 1) + " to " +
                               std::to_string(r0 + n)) +
                     " of the raster");
    GDALFlushRasterCache(s.band);  // each block is read once: drop it now
    for (int k = 0; k < n; ++k) {
      const int r = r0 + k;
      const double* line = &buf[static_cast<size_t>(k) * s.cols];
      float* out = &g.v[g.index(s.flip ? s.rows - 1 - r : r, 0)];
      for (int c = 0; c < s.cols; ++c) {
        const double raw = line[c];
        if (s.is_nodata(raw) || (std::isnan(raw) && !nan_is_error)) {
          out[c] = missing;
          continue;
        }
        const double v = raw * scale;
        if (std::isfinite(v) && std::abs(v) <= std::numeric_limits<float>::max()) {
          out[c] = static_cast<float>(v);
          continue;
        }
        const std::string where =
            "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1);
        if (!std::isfinite(raw))
          fail(path, where + ": '" + number_text(raw) + "' is not a finite " + what);
        fail(path, where + ": " + number_text(raw) + " is too large for single precision");
      }
    }
  }
  return g;
}

// Metres per unit of an elevation unit named by a file, 0 when unknown.
double metres_per(const std::string& unit_name) {
  const std::string u = lower(unit_name);
  if (u == "m" || u == "metre" || u == "metres" || u == "meter" || u == "meters") return 1;
  if (u == "ft" || u == "foot" || u == "feet" || u == "international foot") return kMetresPerFoot;
  if (u == "us-ft" || u == "ftus" || u == "us survey foot" || u == "foot_us" ||
      u == "ft (us survey)")
    return kMetresPerUsSurveyFoot;
  return 0;
}

// Metres per elevation unit: the band's own unit, else the vertical
// coordinate system's, else that of the horizontal coordinates.
double elevation_scale(const Source& s, const std::string& path, double horizontal,
                       const std::string& horizontal_unit, std::vector<std::string>& notes) {
  const char* band_unit = GDALGetRasterUnitType(s.band);
  if (band_unit && *band_unit) {
    const double f = metres_per(band_unit);
    if (f == 0)
      fail(path, std::string("the elevations are in '") + band_unit +
                     "', a unit terraingen does not know (metres or feet)");
    if (f != 1)
      notes.push_back(std::string("elevations converted from ") + band_unit + " to metres");
    return f;
  }
  if (s.srs && OSRIsCompound(s.srs)) {
    char* name = nullptr;
    const double f = OSRGetTargetLinearUnits(s.srs, "VERT_CS", &name);
    if (f > 0 && f != 1)
      notes.push_back(std::string("elevations converted from ") + (name ? name : "?") +
                      " to metres");
    if (f > 0) return f;
  }
  if (horizontal != 1)
    notes.push_back("the file states no elevation unit: elevations taken in " + horizontal_unit +
                    ", like the coordinates, and converted to metres");
  return horizontal;
}

// Metres per unit of the horizontal coordinates of a projected (or local)
// coordinate system; 1 without one.
double linear_units(const Source& s, std::string& name) {
  name = "metre";
  if (!s.srs) return 1;
  char* unit = nullptr;
  const double f = OSRGetLinearUnits(s.srs, &unit);
  if (unit) name = unit;
  return f > 0 ? f : 1;
}

// A grid in UTM metres for a DEM in degrees.
struct UtmGrid {
  gdal::Srs srs;
  std::string wkt, name;
  int zone = 0;
  int epsg = 0;
  double pixel = 0;                         // m
  double xmin = 0, ymax = 0;                // m
  double rows_wanted = 0, cols_wanted = 0;  // size at that pixel size
  int rows = 0, cols = 0;                   // the same, held to what a grid may have
};

UtmGrid utm_grid_for(const Source& s, const std::string& path) {
  // Zone and hemisphere of the DEM's centre.
  const double deg = OSRGetAngularUnits(s.srs, nullptr) * 180 / kPi;
  double lon = (s.gt[0] + s.gt[1] * s.cols / 2) * deg;
  const double lat = (s.gt[3] + s.gt[5] * s.rows / 2) * deg;
  lon = std::fmod(std::fmod(lon + 180, 360) + 360, 360) - 180;
  UtmGrid u;
  u.zone = std::clamp(static_cast<int>(std::floor((lon + 180) / 6)) + 1, 1, 60);
  u.epsg = (lat >= 0 ? 32600 : 32700) + u.zone;
  u.srs.reset(OSRNewSpatialReference(nullptr));
  if (OSRImportFromEPSG(u.srs.get(), u.epsg) != OGRERR_NONE)
    fail(path, "the UTM coordinate system EPSG:" + std::to_string(u.epsg) + " is not available");
  OSRSetAxisMappingStrategy(u.srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
  u.wkt = gdal::srs_wkt(u.srs.get());
  u.name = gdal::srs_name(u.srs.get());

  // GDAL's suggestion keeps as many rasters along the diagonal as the source
  // has; its pixel size is rounded to the centimetre.
  gdal::ErrorTrap trap;
  const char* options[] = {nullptr, nullptr};
  const std::string dst = "DST_SRS=" + u.wkt;
  options[0] = dst.c_str();
  void* tr = GDALCreateGenImgProjTransformer2(s.ds.get(), nullptr, const_cast<char**>(options));
  double gt[6], extent[4];
  int px = 0, ln = 0;
  const bool ok = tr && GDALSuggestedWarpOutput2(s.ds.get(), GDALGenImgProjTransform, tr, gt, &px,
                                                 &ln, extent, 0) == CE_None;
  if (tr) GDALDestroyGenImgProjTransformer(tr);
  if (!ok || !(gt[1] > 0) || !std::isfinite(extent[0] + extent[1] + extent[2] + extent[3] + gt[1]))
    fail(path, "cannot be reprojected to " + u.name + " (its corners do not transform)");
  u.pixel = std::round(gt[1] * 100) / 100;
  if (!(u.pixel > 0)) u.pixel = gt[1];
  u.rows_wanted = std::ceil((extent[3] - extent[1]) / u.pixel - 1e-9);
  u.cols_wanted = std::ceil((extent[2] - extent[0]) / u.pixel - 1e-9);
  u.rows = static_cast<int>(std::clamp(u.rows_wanted, 1.0, double{kMaxRasterSide}));
  u.cols = static_cast<int>(std::clamp(u.cols_wanted, 1.0, double{kMaxRasterSide}));
  u.xmin = extent[0];
  u.ymax = extent[3];
  return u;
}

// Warps a checked grid in degrees onto the UTM grid, bilinear, NaN as no data.
Grid<float> warp_to(const Source& s, const Grid<float>& z, const UtmGrid& u,
                    const std::string& path) {
  gdal::ErrorTrap trap;
  auto failed = [&] { fail(path, "reprojecting to " + u.name + " failed"); };
  gdal::Dataset src(
      GDALCreate(GDALGetDriverByName("MEM"), "", s.cols, s.rows, 1, GDT_Float32, nullptr));
  if (!src) failed();
  GDALSetGeoTransform(src.get(), const_cast<double*>(s.gt.data()));
  GDALSetSpatialRef(src.get(), s.srs);
  GDALRasterBandH band = GDALGetRasterBand(src.get(), 1);
  GDALSetRasterNoDataValue(band, std::numeric_limits<double>::quiet_NaN());
  if (GDALRasterIO(band, GF_Write, 0, 0, s.cols, s.rows, const_cast<float*>(z.v.data()), s.cols,
                   s.rows, GDT_Float32, 0, 0) != CE_None)
    failed();

  auto num = [](double v) { return fixed_text(v, 6); };
  const std::vector<std::string> args = {"-of",
                                         "MEM",
                                         "-t_srs",
                                         u.wkt,
                                         "-te",
                                         num(u.xmin),
                                         num(u.ymax - u.rows * u.pixel),
                                         num(u.xmin + u.cols * u.pixel),
                                         num(u.ymax),
                                         "-ts",
                                         std::to_string(u.cols),
                                         std::to_string(u.rows),
                                         "-r",
                                         "bilinear",
                                         "-srcnodata",
                                         "nan",
                                         "-dstnodata",
                                         "nan",
                                         "-ot",
                                         "Float32"};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  GDALWarpAppOptions* opts = GDALWarpAppOptionsNew(argv.data(), nullptr);
  if (!opts) failed();
  GDALDatasetH in = src.get();
  int usage_error = 0;
  gdal::Dataset out(GDALWarp("", nullptr, 1, &in, opts, &usage_error));
  GDALWarpAppOptionsFree(opts);
  if (!out || trap.failed()) failed();
  Grid<float> g(u.rows, u.cols);
  if (GDALRasterIO(GDALGetRasterBand(out.get(), 1), GF_Read, 0, 0, u.cols, u.rows, g.v.data(),
                   u.cols, u.rows, GDT_Float32, 0, 0) != CE_None)
    failed();
  return g;
}

std::string quoted(const std::string& path) {
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Fills the position of a north-up grid of square pixels from its transform.
void place(Dem& dem, const std::array<double, 6>& gt) {
  dem.geo.transform = gt;
  dem.xll = gt[0];
  dem.yll = gt[3] + gt[5] * dem.z.nrows;
}

}  // namespace

Dem read_dem(const std::string& path, const DemOptions& options) {
  Source s = open_source(path);
  Dem dem;
  dem.name = path;
  dem.geo.source_crs = gdal::srs_name(s.srs);
  if (s.geographic()) {
    // Beyond a zone's width the transverse Mercator grid stretches the
    // ground more and more away from its centre, so slopes and areas drift.
    const double span = s.gt[1] * s.cols * OSRGetAngularUnits(s.srs, nullptr) * 180 / kPi;
    if (span > kUtmZoneDegrees)
      fail(path, "the DEM spans " + fixed_text(span, 2) +
                     " degrees of longitude, more than the 6 degrees of one UTM zone; cut it "
                     "into pieces or reproject it first to a coordinate system that suits it "
                     "(gdalwarp -t_srs)");
    UtmGrid u = utm_grid_for(s, path);
    if (!options.reproject)
      fail(path,
           "the DEM is in geographic coordinates (degrees), and --no-reproject is given; "
           "reproject it first, e.g. with: gdalwarp -t_srs EPSG:" +
               std::to_string(u.epsg) + " -r bilinear -tr " + fixed_text(u.pixel, 2) + " " +
               fixed_text(u.pixel, 2) + " " + quoted(path) + " dem-utm.tif");
    if (u.rows_wanted > kMaxRasterSide || u.cols_wanted > kMaxRasterSide)
      fail(path, "reprojected to " + u.name + " at " + fixed_text(u.pixel, 2) +
                     " m, the DEM would have " + number_text(u.rows_wanted) + " rows and " +
                     number_text(u.cols_wanted) + " columns; at most " +
                     std::to_string(kMaxRasterSide) + " rows and columns are supported");
    if (options.before_reading) options.before_reading(u.rows, u.cols);
    std::vector<std::string> notes;
    const double scale = elevation_scale(s, path, 1, "metre", notes);
    const Grid<float> degrees = read_values(s, path, true, scale);
    dem.z = warp_to(s, degrees, u, path);
    dem.cellsize = u.pixel;
    place(dem, {u.xmin, u.pixel, 0, u.ymax, 0, -u.pixel});
    dem.geo.crs_wkt = u.wkt;
    dem.geo.crs_name = u.name;
    dem.geo.notes.push_back("reprojected from geographic coordinates (" + dem.geo.source_crs +
                            ") to UTM zone " + std::to_string(u.zone) + ", " + u.name +
                            ", bilinear, raster size " + fixed_text(u.pixel, 2) + " m");
    for (std::string& n : notes) dem.geo.notes.push_back(std::move(n));
    return dem;
  }
  check_square(s, path);
  check_side(path, s.rows, s.cols, "the DEM has");
  std::string unit;
  const double h = linear_units(s, unit);
  if (!s.srs) dem.geo.notes.push_back("no coordinate system: the raster size is taken as metres");
  if (h != 1)
    dem.geo.notes.push_back("coordinates in " + unit + ": raster size " + number_text(s.gt[1]) +
                            " " + unit + " = " + fixed_text(s.gt[1] * h, 3) + " m");
  const double scale = elevation_scale(s, path, h, unit, dem.geo.notes);
  if (options.before_reading) options.before_reading(s.rows, s.cols);
  dem.z = read_values(s, path, true, scale);
  dem.cellsize = s.gt[1] * h;
  place(dem, s.gt);
  dem.geo.crs_wkt = gdal::srs_wkt(s.srs);
  dem.geo.crs_name = dem.geo.source_crs;
  return dem;
}

Dem read_raster(const std::string& path) {
  Source s = open_source(path);
  check_square(s, path);
  check_side(path, s.rows, s.cols, "the raster has");
  Dem dem;
  dem.name = path;
  std::string unit;
  dem.cellsize = s.gt[1] * (s.geographic() ? 1 : linear_units(s, unit));
  dem.z = read_values(s, path, false, 1);
  place(dem, s.gt);
  dem.geo.crs_wkt = gdal::srs_wkt(s.srs);
  dem.geo.crs_name = dem.geo.source_crs = gdal::srs_name(s.srs);
  return dem;
}

void check_dem(const Dem& dem) {
  const std::string& name = dem.name;
  if (dem.z.nrows < 3 || dem.z.ncols < 3)
    throw TerrainError(name + ": the DEM has " + std::to_string(dem.z.nrows) + " row(s) and " +
                       std::to_string(dem.z.ncols) +
                       " column(s); at least 3 of each are needed to trace drainage");
  if (dem.z.nrows > kMaxRasterSide || dem.z.ncols > kMaxRasterSide)
    check_side(name, dem.z.nrows, dem.z.ncols, "the DEM has");
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  size_t valid = 0;
  for (size_t i = 0; i < dem.z.size(); ++i) {
    const float v = dem.z[i];
    if (std::isnan(v)) continue;
    if (v < kMinReliefMetres || v > kMaxReliefMetres) {
      std::ostringstream msg;
      msg << name << ": row " << i / dem.z.ncols + 1 << ", column " << i % dem.z.ncols + 1
          << ": the elevation " << v << " m is outside what relief.out can hold, "
          << kMinReliefMetres << " to " << kMaxReliefMetres << " m";
      throw TerrainError(msg.str());
    }
    ++valid;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  if (valid == 0) throw TerrainError(name + ": the DEM holds no elevation (every value is NODATA)");
  if (lo == hi) {
    std::ostringstream msg;
    msg << name << ": the DEM is flat (every raster is at " << lo
        << " m), so it has no drainage to trace";
    throw TerrainError(msg.str());
  }
}

}  // namespace terrain

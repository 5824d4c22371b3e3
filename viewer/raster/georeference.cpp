/*
 * Finds the geotransform of a project and converts raster positions to map coordinates with it.
 * The text record is tried first, and GDAL is used only when that fails. Both readers apply the
 * same test to the six numbers and fill the output only on success, so a failed first attempt
 * leaves nothing behind for the second.
 */
#include "raster/georeference.h"

#include <cpl_error.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace rillview {

namespace {

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A negative t[5], usual for north-up rasters, passes; only a zero is refused.
bool usable(const std::array<double, 6>& t) {
  for (double v : t)
    if (!std::isfinite(v)) return false;
  return t[1] != 0 && t[5] != 0;
}

// The GeoTIFF's own geotransform and coordinate system name.
bool read_geotiff(const std::string& path, Georeference& out) {
  // Registration must precede the first GDALOpen, which recognises no format without a driver;
  // call_once keeps this true when several threads arrive together.
  static std::once_flag once;
  std::call_once(once, [] {
    CPLSetErrorHandler(CPLQuietErrorHandler);  // the viewer shows its own messages
    GDALRegister_GTiff();
  });
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  if (ds == nullptr) return false;
  std::array<double, 6> t{};
  const bool ok = GDALGetGeoTransform(ds, t.data()) == CE_None && usable(t);
  if (ok) {
    out.transform = t;
    out.crs_name.clear();
    // The handle belongs to the dataset, so the name is copied before GDALClose.
    if (OGRSpatialReferenceH srs = GDALGetSpatialRef(ds)) {
      if (const char* name = OSRGetName(srs)) out.crs_name = name;
    }
  }
  GDALClose(ds);
  return ok;
}

}  // namespace

bool parse_georeference(const std::string& text, Georeference& out) {
  std::istringstream in(text);
  std::string line, crs;
  bool found = false;
  std::array<double, 6> t{};
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const std::string value = trimmed(line.substr(colon + 1));
    if (key == "coordinate system") crs = value;
    if (key != "geotransform") continue;
    const char* p = value.c_str();
    int n = 0;
    for (; n < 6; ++n) {
      char* end = nullptr;
      t[static_cast<std::size_t>(n)] = std::strtod(p, &end);
      if (end == p) break;
      p = end;
      while (*p == ' ' || *p == ',') ++p;
    }
    // Requires exactly six numbers, so a seventh or trailing text fails. Each geotransform line
    // overwrites the verdict, which means a malformed one after a good one makes the parse fail.
    found = n == 6 && *p == '\0' && usable(t);
  }
  if (!found) return false;
  out.transform = t;
  out.crs_name = crs;
  return true;
}

Georeference read_georeference(const std::string& work_dir) {
  Georeference geo;
  const std::string stamp = work_dir + "generated.txt";
  std::ifstream in(stamp, std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    if (parse_georeference(text.str(), geo)) {
      geo.known = true;
      geo.source = stamp;
      return geo;
    }
  }
  const std::string relief = work_dir + "relief.tif";
  if (read_geotiff(relief, geo)) {
    geo.known = true;
    geo.source = relief;
  }
  return geo;
}

MapPoint raster_centre(const Georeference& geo, int col, int row) {
  const auto& t = geo.transform;
  // A geotransform counts from the outer corner of the first pixel: with x0 = 500000, dx = 30 and
  // no rotation, column 1 is centred at 500015.
  const double px = col - 0.5, line = row - 0.5;
  return {t[0] + px * t[1] + line * t[2], t[3] + px * t[4] + line * t[5]};
}

}  // namespace rillview

#include "map_outputs.h"

#include <cpl_conv.h>
#include <gdal_alg.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <unordered_map>

#include "gdal_support.h"
#include "map_error.h"
#include "output_file.h"
#include "terrain_error.h"

namespace wsmap {
namespace fs = std::filesystem;
namespace gdal = terrain::gdal;
namespace {

constexpr float kNoData = std::numeric_limits<float>::quiet_NaN();
// Key of a raster of the cell map outside the watershed.
constexpr int32_t kNoCellKey = 0;

std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

void write_text(const fs::path& path, const std::function<void(terrain::OutputFile&)>& body) {
  try {
    terrain::OutputFile out(path);
    body(out);
    out.close();
  } catch (const terrain::TerrainError& e) {
    throw MapError(e.what());
  }
}

// The value of a column of each row, as a number; NaN when the file gave none.
std::vector<float> column_values(const Results& r, size_t col) {
  std::vector<float> v(r.rows.size());
  for (size_t k = 0; k < r.rows.size(); ++k) {
    const std::string& s = r.rows[k][col];
    v[k] = s.empty() ? kNoData : std::strtof(s.c_str(), nullptr);
  }
  return v;
}

}  // namespace

void write_cells_csv(const fs::path& path, const Results& r) {
  write_text(path, [&](terrain::OutputFile& out) {
    for (size_t c = 0; c < r.columns.size(); ++c) {
      if (c) out.put(',');
      out.write(r.columns[c].name);
    }
    out.put('\n');
    for (const auto& row : r.rows) {
      for (size_t c = 0; c < row.size(); ++c) {
        if (c) out.put(',');
        out.write(row[c]);
      }
      out.put('\n');
    }
  });
}

void write_outlet_csv(const fs::path& path, const Results& r) {
  write_text(path, [&](terrain::OutputFile& out) {
    out.write("name,value,unit\n");
    for (const NamedValue& v : r.outlet) {
      out.write(v.name + "," + csv_field(v.value) + "," + v.unit + "\n");
    }
    if (!r.pesticide.empty()) out.write("pesticide," + csv_field(r.pesticide) + ",\n");
  });
}

void write_results_tif(const fs::path& path, const Results& r, const CellMap& map,
                       const std::vector<int32_t>& rows) {
  gdal::ErrorTrap trap;
  auto failed = [&] { throw MapError(path.string() + ": writing the GeoTIFF failed"); };
  const int nr = map.grid.rows, nc = map.grid.cols;
  const int bands = static_cast<int>(r.columns.size());
  const char* options[] = {"TILED=YES", "INTERLEAVE=BAND",  "COMPRESS=DEFLATE",
                           "ZLEVEL=1",  "BIGTIFF=IF_SAFER", nullptr};
  gdal::Dataset ds(GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), nc, nr, bands,
                              GDT_Float32, const_cast<char**>(options)));
  if (!ds) failed();
  GDALSetGeoTransform(ds.get(), const_cast<double*>(map.grid.geotransform.data()));
  if (!map.grid.wkt.empty()) GDALSetProjection(ds.get(), map.grid.wkt.c_str());
  GDALSetMetadataItem(ds.get(), "RESULTS_FILE", r.path.filename().c_str(), nullptr);
  std::vector<float> raster(rows.size());
  for (int b = 0; b < bands; ++b) {
    const Column& col = r.columns[static_cast<size_t>(b)];
    GDALRasterBandH band = GDALGetRasterBand(ds.get(), b + 1);
    GDALSetDescription(band, col.name.c_str());
    GDALSetMetadataItem(band, "UNIT", col.unit.c_str(), nullptr);
    GDALSetRasterUnitType(band, col.unit.c_str());
    GDALSetRasterNoDataValue(band, kNoData);
    const std::vector<float> v = column_values(r, static_cast<size_t>(b));
    for (size_t i = 0; i < rows.size(); ++i)
      raster[i] = rows[i] < 0 ? kNoData : v[static_cast<size_t>(rows[i])];
    if (GDALRasterIO(band, GF_Write, 0, 0, nc, nr, raster.data(), nc, nr, GDT_Float32, 0, 0) !=
        CE_None)
      failed();
    if (GDALFlushRasterCache(band) != CE_None) failed();
  }
  GDALClose(ds.release());  // the last blocks are written here; a failure is trapped
  if (trap.failed()) failed();
}

CellShapes trace_cells(const CellMap& map) {
  gdal::ErrorTrap trap;
  auto failed = [&](const char* what) {
    throw MapError("tracing the cells of the map failed (" + std::string(what) + ")");
  };
  const int nr = map.grid.rows, nc = map.grid.cols;
  // The keys of the map as a raster, traced into polygons: one or more per
  // model cell (a piece may come in parts), gathered into one multipolygon
  // each.
  gdal::Dataset mem(GDALCreate(GDALGetDriverByName("MEM"), "", nc, nr, 1, GDT_Int32, nullptr));
  if (!mem) failed("raster in memory");
  GDALSetGeoTransform(mem.get(), const_cast<double*>(map.grid.geotransform.data()));
  GDALRasterBandH band = GDALGetRasterBand(mem.get(), 1);
  GDALSetRasterNoDataValue(band, kNoCellKey);
  if (GDALRasterIO(band, GF_Write, 0, 0, nc, nr, const_cast<int32_t*>(map.keys.data()), nc, nr,
                   GDT_Int32, 0, 0) != CE_None)
    failed("raster in memory");
  CellShapes shapes;
  shapes.srs.reset(map.grid.wkt.empty() ? nullptr : OSRNewSpatialReference(map.grid.wkt.c_str()));
  if (shapes.srs) OSRSetAxisMappingStrategy(shapes.srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
  gdal::Dataset traced(
      GDALCreate(GDALGetDriverByName("Memory"), "", 0, 0, 0, GDT_Unknown, nullptr));
  if (!traced) failed("polygons in memory");
  OGRLayerH outlines =
      GDALDatasetCreateLayer(traced.get(), "outlines", shapes.srs.get(), wkbPolygon, nullptr);
  OGRFieldDefnH key_field = OGR_Fld_Create("key", OFTInteger);
  OGR_L_CreateField(outlines, key_field, TRUE);
  OGR_Fld_Destroy(key_field);
  const char* connected[] = {"8CONNECTED=8", nullptr};
  if (GDALPolygonize(band, GDALGetMaskBand(band), outlines, 0, const_cast<char**>(connected),
                     nullptr, nullptr) != CE_None)
    failed("polygonizing");
  OGR_L_ResetReading(outlines);
  for (OGRFeatureH f; (f = OGR_L_GetNextFeature(outlines)) != nullptr;) {
    Geometry& g = shapes.of_key[OGR_F_GetFieldAsInteger(f, 0)];
    if (!g) g.reset(OGR_G_CreateGeometry(wkbMultiPolygon));
    OGR_G_AddGeometryDirectly(g.get(), OGR_F_StealGeometry(f));
    OGR_F_Destroy(f);
  }
  if (trap.failed()) failed("polygonizing");
  return shapes;
}

void write_cells_gpkg(const fs::path& path, const Results& r, CellShapes& shapes) {
  gdal::ErrorTrap trap;
  auto failed = [&](const char* what) {
    throw MapError(path.string() + ": writing the GeoPackage failed (" + what + ")");
  };
  gdal::Srs& srs = shapes.srs;

  // The file is new and renamed into place once complete: SQLite need not
  // wait for the disk after each step.
  CPLSetThreadLocalConfigOption("OGR_SQLITE_SYNCHRONOUS", "OFF");
  gdal::Dataset ds(
      GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  CPLSetThreadLocalConfigOption("OGR_SQLITE_SYNCHRONOUS", nullptr);
  if (!ds) failed("creating the file");
  OGRLayerH layer = GDALDatasetCreateLayer(ds.get(), "cells", srs.get(), wkbMultiPolygon, nullptr);
  if (!layer) failed("creating the layer");
  for (size_t c = 0; c < r.columns.size(); ++c) {
    OGRFieldDefnH field = OGR_Fld_Create(r.columns[c].name.c_str(), c < 2 ? OFTInteger : OFTReal);
    if (OGR_L_CreateField(layer, field, TRUE) != OGRERR_NONE) failed("creating the fields");
    OGR_Fld_Destroy(field);
  }
  if (GDALDatasetStartTransaction(ds.get(), FALSE) != OGRERR_NONE) failed("transaction");
  OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
  for (size_t k = 0; k < r.rows.size(); ++k) {
    OGRFeatureH f = OGR_F_Create(defn);
    for (size_t c = 0; c < r.columns.size(); ++c) {
      const std::string& s = r.rows[k][c];
      const int field = static_cast<int>(c);
      if (s.empty())
        OGR_F_SetFieldNull(f, field);
      else if (c < 2)
        OGR_F_SetFieldInteger(f, field, std::atoi(s.c_str()));
      else
        OGR_F_SetFieldDouble(f, field, std::strtod(s.c_str(), nullptr));
    }
    if (auto it = shapes.of_key.find(r.keys[k]); it != shapes.of_key.end() && it->second)
      OGR_F_SetGeometryDirectly(f, it->second.release());
    const OGRErr err = OGR_L_CreateFeature(layer, f);
    OGR_F_Destroy(f);
    if (err != OGRERR_NONE) failed("writing a cell");
  }
  if (GDALDatasetCommitTransaction(ds.get()) != OGRERR_NONE) failed("committing");
  GDALClose(ds.release());
  if (trap.failed()) failed("closing");
}

}  // namespace wsmap

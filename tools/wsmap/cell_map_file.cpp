#include "cell_map_file.h"

#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>

#include "gdal_support.h"
#include "map_error.h"
#include "raster_files.h"
#include "terrain_error.h"

namespace wsmap {
namespace fs = std::filesystem;
namespace {

constexpr const char* kModelCellsItem = "MODEL_CELLS";  // as wsprep writes it

std::string at(const terrain::ProjectGrid& g, size_t i) {
  return "row " + std::to_string(i / g.cols + 1) + ", column " + std::to_string(i % g.cols + 1);
}

std::string key_text(int32_t key) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d %03d", key / 1000, key % 1000);
  return buf;
}

// cell.out: 4-byte little-endian cell numbers column by column after the header.
std::vector<uint32_t> read_cell_out(const fs::path& path, int rows, int cols) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw MapError(path.string() + ": cannot be read: " + std::strerror(errno));
  const size_t n = static_cast<size_t>(rows) * cols;
  std::vector<unsigned char> bytes(terrain::kRasterHeaderBytes + 4 * n);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<size_t>(in.gcount()) != bytes.size())
    throw MapError(path.string() + ": shorter than a raster of " + std::to_string(rows) + " x " +
                   std::to_string(cols) + " (the size of the project's relief.tif)");
  std::vector<uint32_t> v(n);
  const unsigned char* b = bytes.data() + terrain::kRasterHeaderBytes;
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r, b += 4)
      v[static_cast<size_t>(r) * cols + c] =
          b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  return v;
}

}  // namespace

fs::path default_cell_map(const fs::path& results) {
  fs::path p = results;
  p.replace_extension(".cells.tif");
  return p;
}

CellMap read_cell_map(const fs::path& path) {
  CellMap m;
  m.grid.source = path;
  terrain::gdal::ErrorTrap trap;
  terrain::gdal::Dataset ds(
      GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  if (!ds)
    throw MapError(path.string() +
                   ": cannot be read as a raster; wsprep writes the cell map beside the "
                   "watershed file (WATERSHED.cells.tif)");
  m.grid.rows = GDALGetRasterYSize(ds.get());
  m.grid.cols = GDALGetRasterXSize(ds.get());
  GDALGetGeoTransform(ds.get(), m.grid.geotransform.data());
  const char* wkt = GDALGetProjectionRef(ds.get());
  m.grid.wkt = wkt ? wkt : "";
  GDALRasterBandH band = GDALGetRasterBand(ds.get(), 1);
  if (GDALGetRasterCount(ds.get()) != 1 || GDALGetRasterDataType(band) != GDT_Int32)
    throw MapError(path.string() + ": not a map of model cells (one Int32 band of cell keys)");
  if (const char* n = GDALGetMetadataItem(ds.get(), kModelCellsItem, nullptr))
    m.model_cells = std::strtol(n, nullptr, 10);
  m.keys.resize(static_cast<size_t>(m.grid.rows) * m.grid.cols);
  if (GDALRasterIO(band, GF_Read, 0, 0, m.grid.cols, m.grid.rows, m.keys.data(), m.grid.cols,
                   m.grid.rows, GDT_Int32, 0, 0) != CE_None ||
      trap.failed())
    throw MapError(path.string() + ": its cell keys cannot be read");
  return m;
}

std::vector<int32_t> rows_of_rasters(const CellMap& map, const Results& results,
                                     const fs::path& project) {
  const std::string both = map.grid.source.string() + " and " + results.path.string();
  terrain::ProjectGrid grid;
  try {
    grid = terrain::read_project_grid(project);
  } catch (const terrain::TerrainError& e) {
    throw MapError(e.what());
  }
  if (!terrain::same_grid(grid, map.grid))
    throw MapError(map.grid.source.string() + " is not on the grid of " + grid.source.string() +
                   " (" + std::to_string(map.grid.rows) + " x " + std::to_string(map.grid.cols) +
                   " rasters against " + std::to_string(grid.rows) + " x " +
                   std::to_string(grid.cols) + ", or another geotransform or CRS)");
  if (map.model_cells >= 0 && static_cast<size_t>(map.model_cells) != results.keys.size())
    throw MapError(both + " do not match: the results file lists " +
                   std::to_string(results.keys.size()) + " model cells, the map was made for " +
                   std::to_string(map.model_cells));
  const fs::path cell_out = project / "cell.out";
  const std::vector<uint32_t> kalvor = read_cell_out(cell_out, grid.rows, grid.cols);
  std::unordered_map<int32_t, int32_t> row_of;
  row_of.reserve(results.keys.size() * 2);
  for (size_t r = 0; r < results.keys.size(); ++r)
    row_of.emplace(results.keys[r], static_cast<int32_t>(r));
  std::vector<int32_t> rows(map.keys.size(), -1);
  auto not_project = [&](size_t i, int32_t key) {
    throw MapError(
        map.grid.source.string() + " does not match " + cell_out.string() + ": " + at(map.grid, i) +
        " is " + (key ? "cell " + key_text(key) : "outside") + " on the map but lies in " +
        (kalvor[i] ? "cell " + std::to_string(kalvor[i]) : "no cell") + " of the project");
  };
  std::unordered_map<int32_t, bool> mapped_cells;  // cell numbers on the map
  int32_t last_key = 0, last_row = -1;
  for (size_t i = 0; i < map.keys.size(); ++i) {
    const int32_t key = map.keys[i];
    if (key / 1000 != static_cast<int32_t>(kalvor[i]) || key < 0) not_project(i, key);
    if (key == 0) continue;
    if (key != last_key) {
      const auto it = row_of.find(key);
      if (it == row_of.end())
        throw MapError(both + " do not match: the map has cell " + key_text(key) + " (" +
                       at(map.grid, i) + "), which the results file does not list");
      mapped_cells[key / 1000] = true;
      last_key = key;
      last_row = it->second;
    }
    rows[i] = last_row;
  }
  for (int32_t key : results.keys)
    if (!mapped_cells.count(key / 1000))
      throw MapError(both + " do not match: the results file lists cell " + key_text(key) +
                     ", which the map does not have");
  return rows;
}

}  // namespace wsmap

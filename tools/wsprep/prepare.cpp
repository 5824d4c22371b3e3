#include "prepare.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <map>
#include <system_error>

#include "cell_areas.h"
#include "cell_map.h"
#include "cell_terrain.h"
#include "dem.h"
#include "output_file.h"
#include "prep_error.h"
#include "terrain_error.h"
#include "text_fields.h"

namespace wsprep {
namespace fs = std::filesystem;
namespace {

// Peak rate factor of the SCS dimensionless unit hydrograph.
constexpr double kPeakRateFactor = 484.0;

// The class codes of a land raster (any format the terrain reader opens:
// ESRI ASCII grid, GeoTIFF, ...), checked against the project's grid. The one
// place that reads a land raster.
terrain::Grid<float> read_land_raster(const TerrainDir& t, const fs::path& path) {
  terrain::Dem grid;
  try {
    grid = terrain::read_raster(path.string());
  } catch (const terrain::TerrainError& e) {
    throw PrepError(e.what());
  }
  if (grid.z.nrows != t.nrows || grid.z.ncols != t.ncols)
    throw PrepError(path.string() + ": " + std::to_string(grid.z.nrows) + " rows x " +
                    std::to_string(grid.z.ncols) + " columns, but the terrain project has " +
                    std::to_string(t.nrows) + " x " + std::to_string(t.ncols));
  return std::move(grid.z);
}

// The most frequent class of every cell in a raster of codes; each code must
// be known to `known`. Ties go to the smaller code.
template <class Known>
std::vector<int> majority(const TerrainDir& t, const fs::path& path, const char* what,
                          const std::string& table, Known known) {
  const terrain::Grid<float> grid = read_land_raster(t, path);
  std::vector<std::map<int, uint32_t>> counts(t.cells.size());
  for (size_t i = 0; i < grid.size(); ++i) {
    const uint32_t k = t.cell_of[i];
    const float v = grid[i];
    if (!k || std::isnan(v)) continue;
    const std::string at = path.string() + ": row " + std::to_string(i / t.ncols + 1) +
                           ", column " + std::to_string(i % t.ncols + 1);
    if (v != std::trunc(v) || std::fabs(v) > 1e9)
      throw PrepError(at + " holds " + std::to_string(v) + "; " + what +
                      " codes are whole numbers");
    const int code = static_cast<int>(v);
    if (!known(code))
      throw PrepError(at + " holds the " + what + " code " + std::to_string(code) +
                      ", which no row of " + table + " has");
    ++counts[k - 1][code];
  }
  std::vector<int> out(t.cells.size());
  for (size_t k = 0; k < counts.size(); ++k) {
    if (counts[k].empty())
      throw PrepError(path.string() + ": cell " + std::to_string(t.cells[k].id) + " has no " +
                      what + " class (every raster of it is NODATA)");
    uint32_t best = 0;
    for (const auto& [code, count] : counts[k])
      if (count > best) best = count, out[k] = code;
  }
  return out;
}

std::string cell_name(const GridCell& c) {
  return "cell " + std::to_string(c.id);
}

}  // namespace

std::vector<CellLand> assign_land(const TerrainDir& t, const LandTables& tables, const Options& o) {
  std::vector<CellLand> land(t.cells.size());
  auto list = [](const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
  };
  if (o.soil_raster.empty()) {
    const SoilRow* soil = tables.soil_by_name(o.soil);
    if (!soil)
      throw PrepError("--soil '" + o.soil + "' is not a soil of " + tables.soil_name +
                      "; its soils are " + list(tables.soil_names()));
    for (CellLand& l : land) l.soil = soil;
  } else {
    const std::vector<int> codes =
        majority(t, o.soil_raster, "soil", tables.soil_name,
                 [&](int code) { return tables.soil_by_code(code) != nullptr; });
    for (size_t k = 0; k < land.size(); ++k) land[k].soil = tables.soil_by_code(codes[k]);
  }
  auto landuse_row = [&](size_t k, const LandUseRow* row, const std::string& what) {
    if (!row)
      throw PrepError(tables.landuse_name + ": no row for land use " + what +
                      " on hydrologic soil group " + land[k].soil->group + " (soil '" +
                      land[k].soil->name + "', " + cell_name(t.cells[k]) + ")");
    land[k].landuse = row;
  };
  if (o.landuse_raster.empty()) {
    if (!tables.knows_landuse(o.landuse))
      throw PrepError("--landuse '" + o.landuse + "' is not a land use of " + tables.landuse_name +
                      "; its land uses are " + list(tables.landuse_names()));
    for (size_t k = 0; k < land.size(); ++k)
      landuse_row(k, tables.landuse_by_name(o.landuse, land[k].soil->group), "'" + o.landuse + "'");
  } else {
    const std::vector<int> codes =
        majority(t, o.landuse_raster, "land-use", tables.landuse_name,
                 [&](int code) { return tables.knows_landuse_code(code); });
    for (size_t k = 0; k < land.size(); ++k)
      landuse_row(k, tables.landuse_by_code(codes[k], land[k].soil->group),
                  "code " + std::to_string(codes[k]));
  }
  return land;
}

namespace {

// One line of the watershed file.
void line(terrain::OutputFile& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void line(terrain::OutputFile& out, const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  out.write(buf, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
  out.put('\n');
}

// A free-text header line: one line of at most 98 characters.
std::string header_text(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return s.substr(0, 98);
}

struct Writer {
  const TerrainDir& t;
  const LandTables& tables;
  const std::vector<CellTerrain>& terrain;
  const std::vector<CellLand>& land;
  const std::vector<std::vector<int>>& pieces;  // subdivision codes per Kalvor cell
  double base_acres;

  void cell(terrain::OutputFile& out, size_t k, size_t piece) const {
    const GridCell& g = t.cells[k];
    const CellTerrain& ct = terrain[k];
    const LandUseRow& u = *land[k].landuse;
    const SoilRow& s = *land[k].soil;
    const int division = pieces[k][piece];
    // The first piece takes the cell's inflow and its reach; the others drain into it.
    uint32_t rec = 0;
    int rec_division = 0;
    if (piece > 0) {
      rec = g.id;
      rec_division = pieces[k][0];
    } else if (g.receiving) {
      const auto it = std::lower_bound(t.cells.begin(), t.cells.end(), g.receiving,
                                       [](const GridCell& c, uint32_t id) { return c.id < id; });
      rec = g.receiving;
      rec_division = pieces[static_cast<size_t>(it - t.cells.begin())][0];
    } else {
      rec = t.cells.back().id + 1;  // beyond the last cell: outside the watershed
    }
    const bool water = u.water;
    const double bare_cn = water ? 100 : s.bare_curve_number;
    const int channel_indicator = water ? 0 : ct.channel_rasters ? 2 : 1;
    const ChannelRow& ch = tables.channel(ct.max_order);
    // The reach runs through the first piece; a smaller piece's own path
    // scales with its side.
    const double reach_ft =
        std::max(g.reach_length_m, t.raster_m) * kFeetPerMetre *
        (piece ? std::sqrt(division_share(division) * base_acres / cell_acres(k)) : 1.0);
    line(out, "%u %03d %u %03d %d %.1f %.3f %d", g.id, division, rec, rec_division, ct.direction,
         u.curve_number, 1000 * std::trunc(bare_cn) + ct.slope_percent, ct.shape);
    line(out, "%ld %.3f %.3f %.3f %.3f %.3f %d", std::lround(ct.slope_length_ft),
         u.overland_mannings, water ? 0.0 : s.k_factor, u.c_factor, u.p_factor, u.surface_condition,
         u.cod_factor);
    const int fertilizer = !water && (u.n_fertilizer > 0 || u.p_fertilizer > 0);
    line(out, "%d %d 0 0 0 0 %d", water ? 5 : s.texture, fertilizer, channel_indicator);
    if (!water) {
      line(out, "SOIL %.6g %.6g %.6g %.6g", s.soil_n, s.soil_p, s.pore_water_n, s.pore_water_p);
      line(out, "%.6g %.6g %.6g %.6g %d", s.n_runoff_extraction, s.p_runoff_extraction,
           s.n_leach_extraction, s.p_leach_extraction, s.organic_matter);
    }
    if (fertilizer)
      line(out, "FERT %.3f %.3f %d %d", u.n_fertilizer, u.p_fertilizer, u.n_availability,
           u.p_availability);
    line(out, "CHANNEL %.3f 0.0 0.0 %.3f 0.0 0.0", ch.width_ft, ch.depth_ft);
    line(out, "%.2f 0.0 0.0 %.4f %.3f", reach_ft, 100 * g.reach_slope, ct.side_slope_percent);
    line(out, "%.4f 0 0.0 0.0 0.0", ch.mannings);
    if (channel_indicator > 0) line(out, "0 0 0 0 0");
  }

  double cell_acres(size_t k) const {
    double a = 0;
    for (int code : pieces[k]) a += division_share(code) * base_acres;
    return a;
  }
};

void write_file(const fs::path& path, const Options& o, const Writer& w, size_t model_cells) {
  terrain::OutputFile out(path);
  const TerrainDir& t = w.t;
  line(out, "Watershed prepared by wsprep from the terrain project %s",
       header_text(t.dir.filename().string()).c_str());
  line(out, "1 0 0 0 0 0");  // data checking on
  line(out, "%s", header_text("Terrain project " + t.dir.string()).c_str());
  const std::string land = o.landuse_raster.empty() ? "land use " + o.landuse
                                                    : "land uses of " + o.landuse_raster.string();
  const std::string soil =
      o.soil_raster.empty() ? "soil " + o.soil : "soils of " + o.soil_raster.string();
  line(out, "%s", header_text(land + ", " + soil).c_str());
  line(out, "%.6f 0 %zu 0 0 1 %.1f", w.base_acres, model_cells, kPeakRateFactor);
  line(out, "%s %.3f 0.0 %.3f %.3f", o.storm.type.c_str(), o.storm.ei, o.storm.rain_in,
       o.storm.rain_n_ppm);
  for (size_t k = 0; k < t.cells.size(); ++k)
    for (size_t p = 0; p < w.pieces[k].size(); ++p) w.cell(out, k, p);
  out.close();
}

}  // namespace

Summary prepare(const Options& o) {
  const LandTables tables = load_tables(o.tables);
  const TerrainDir t = read_terrain_dir(o.project);
  const std::vector<CellLand> land = assign_land(t, tables, o);
  const std::vector<CellTerrain> terrain = measure_cells(t);

  Summary s;
  s.kalvor_cells = t.cells.size();
  s.pixels_per_cell = t.pixels_per_cell;
  const double raster_acres = t.raster_m * t.raster_m / kSquareMetresPerAcre;
  const double per_cell = static_cast<double>(t.pixels_per_cell) * t.pixels_per_cell;
  s.base_cell_acres = per_cell * raster_acres;
  std::vector<double> fractions(t.cells.size());
  size_t rasters = 0;
  for (size_t k = 0; k < terrain.size(); ++k) {
    fractions[k] = std::min(1.0, terrain[k].rasters / per_cell);
    rasters += terrain[k].rasters;
  }
  s.watershed_acres = static_cast<double>(rasters) * raster_acres;
  const std::vector<int> k64 = sixty_fourths(fractions);
  std::vector<std::vector<int>> pieces(t.cells.size());
  for (size_t k = 0; k < k64.size(); ++k) {
    pieces[k] = division_codes(k64[k]);
    s.model_cells += pieces[k].size();
    s.cell_acres += k64[k] * s.base_cell_acres / kSixtyFourths;
  }
  if (std::fabs(s.cell_acres - s.watershed_acres) > kAreaTolerance * s.watershed_acres)
    throw PrepError("the " + std::to_string(t.cells.size()) + " cells of " + t.dir.string() +
                    " cannot be made of quarters of the " + show(s.base_cell_acres) +
                    "-acre base cell within 2 % of the watershed's " + show(s.watershed_acres) +
                    " acres (" + show(s.cell_acres) + " acres at best)");
  if (t.cells.back().id + 1 > std::numeric_limits<int32_t>::max() / 1000)
    throw PrepError(o.project.string() + ": cell numbers above " +
                    std::to_string(std::numeric_limits<int32_t>::max() / 1000 - 1) +
                    " do not fit the engine's cell keys");

  // Written beside the output and renamed over it only when complete.
  fs::path out = o.out;
  if (out.filename().empty()) throw PrepError(o.out.string() + ": not a file name");
  const fs::path tmp = out.parent_path() /
                       ("." + out.filename().string() + ".partial-" + std::to_string(::getpid()));
  const Writer w{t, tables, terrain, land, pieces, s.base_cell_acres};
  try {
    CellMapFile map(t, pieces, s.model_cells, cell_map_path(out));
    write_file(tmp, o, w, s.model_cells);
    fs::rename(tmp, out);
    map.commit();
  } catch (const std::exception& e) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    if (dynamic_cast<const fs::filesystem_error*>(&e))
      throw PrepError(out.string() + ": cannot be written: " + e.what());
    throw PrepError(e.what());
  }
  return s;
}

std::string describe(const Summary& s, const fs::path& out) {
  char buf[512];
  const double diff = s.cell_acres - s.watershed_acres;
  std::snprintf(buf, sizeof buf,
                "wsprep: %zu Kalvor cells of %d x %d rasters made %zu model cells (base cell "
                "%.4f acres)\n"
                "wsprep: cell area %.2f acres, watershed %.2f acres, difference %+.2f acres "
                "(%+.2f %%)\n"
                "wsprep: wrote %s\n",
                s.kalvor_cells, s.pixels_per_cell, s.pixels_per_cell, s.model_cells,
                s.base_cell_acres, s.cell_acres, s.watershed_acres, diff,
                s.watershed_acres > 0 ? 100 * diff / s.watershed_acres : 0.0, out.c_str());
  return buf;
}

}  // namespace wsprep

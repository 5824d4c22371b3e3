#include "prepare.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cell_areas.h"
#include "cell_classes.h"
#include "cell_map.h"
#include "cell_terrain.h"
#include "land_raster.h"
#include "output_file.h"
#include "prep_error.h"
#include "replacement.h"
#include "terrain_error.h"
#include "text_fields.h"

namespace wsprep {
namespace fs = std::filesystem;
namespace {

// Peak rate factor of the SCS dimensionless unit hydrograph.
constexpr double kPeakRateFactor = 484.0;

// Ranges the model's methods were made for; a value beyond one is written as
// it is, with a warning.
// The model's erosion takes the side of the cell as its slope length (the
// input's slope length sets only the time of its overland flow); above 40 acres,
// a side of 1,320 ft, that is longer than RUSLE practice allows.
constexpr double kMaxBaseCellAcres = 40;
// Slopes above 1 on 2 lie far beyond the plots, up to about 20 %, that the
// USLE's slope factor was fitted on.
constexpr double kSteepSlopePercent = 50;
// The slopes the LS table of Agriculture Handbook 537 (Wischmeier and Smith
// 1978, Table 3) covers.
constexpr double kLsTableMinSlopePercent = 0.2;
constexpr double kLsTableMaxSlopePercent = 60;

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
  auto classes = [&](const fs::path& raster, const CodeCheck& check) {
    return count_classes(t, land_on_project_grid(t, raster), raster.string(), check);
  };

  // Soils first: the group of each cell picks its land-use row.
  const bool hsg = o.soil_codes == SoilCodes::kHsg;
  CellClasses soils;
  if (o.soil_raster.empty()) {
    const SoilRow* soil = tables.soil_by_name(o.soil);
    if (!soil)
      throw PrepError("--soil '" + o.soil + "' is not a soil of " + tables.soil_name +
                      "; its soils are " + list(tables.soil_names()));
    for (CellLand& l : land) l.soil = soil;
  } else {
    soils = classes(o.soil_raster, [&](int code) -> std::string {
      if (hsg) return hsg_group(code, o.drained) ? "" : "not a hydrologic soil group code, 1 to 7";
      return tables.soil_by_code(code) ? "" : "no row of " + tables.soil_name + " has it";
    });
    for (size_t k = 0; k < land.size(); ++k) {
      if (!soils.has_class(k)) continue;  // only a water cell may go without
      const int code = soils.code[k];
      if (!hsg) {
        land[k].soil = tables.soil_by_code(code);
        continue;
      }
      const char group = hsg_group(code, o.drained);
      land[k].soil = tables.soil_by_name(std::string(1, group));
      if (!land[k].soil)
        throw PrepError(tables.soil_name + ": no soil named '" + group +
                        "' to stand for the hydrologic soil group " + group + " of " +
                        o.soil_raster.string());
    }
  }

  // Land uses: one name for all cells, or the class of each; the row of either
  // depends on the cell's soil group.
  const bool named = o.landuse_raster.empty();
  std::vector<int> use_code(land.size());
  if (named) {
    if (!tables.knows_landuse(o.landuse))
      throw PrepError("--landuse '" + o.landuse + "' is not a land use of " + tables.landuse_name +
                      "; its land uses are " + list(tables.landuse_names()));
  } else {
    const bool nlcd = o.landuse_codes == LandUseCodes::kNlcd;
    const CellClasses uses = classes(o.landuse_raster, [&](int code) -> std::string {
      if (tables.knows_landuse_code(code)) return "";
      if (!nlcd) return "no row of " + tables.landuse_name + " has it";
      const char* name = nlcd_class_name(code);
      return name ? std::string("NLCD ") + name + ", which " + tables.landuse_name + " does not map"
                  : "not an NLCD class";
    });
    refuse_missing(t, uses, o.landuse_raster.string(), [](size_t) { return false; });
    use_code = uses.code;
  }
  auto row_of = [&](size_t k, char group) {
    return named ? tables.landuse_by_name(o.landuse, group)
                 : tables.landuse_by_code(use_code[k], group);
  };
  auto use_text = [&](size_t k) {
    return named ? "'" + o.landuse + "'" : "code " + std::to_string(use_code[k]);
  };

  // Open water needs no soil: gSSURGO, for one, maps lakes without a soil
  // group. Such a cell takes any soil its land use has a row for; the watershed
  // file holds no soil values for a water cell.
  if (!o.soil_raster.empty()) {
    auto water = [&](size_t k) {
      for (const LandUseRow& u : tables.landuse)
        if (u.water && row_of(k, u.group) == &u) return true;
      return false;
    };
    refuse_missing(t, soils, o.soil_raster.string(), water);
    for (size_t k = 0; k < land.size(); ++k)
      for (const SoilRow& s : tables.soils)
        if (!land[k].soil && row_of(k, s.group)) land[k].soil = &s;
  }
  for (size_t k = 0; k < land.size(); ++k) {
    if (!land[k].soil)
      throw PrepError(tables.landuse_name + ": no row for land use " + use_text(k) +
                      " on a group of " + tables.soil_name + " (" + cell_name(t.cells[k]) +
                      ", without soil data)");
    land[k].landuse = row_of(k, land[k].soil->group);
    if (!land[k].landuse)
      throw PrepError(tables.landuse_name + ": no row for land use " + use_text(k) +
                      " on hydrologic soil group " + land[k].soil->group + " (soil '" +
                      land[k].soil->name + "', " + cell_name(t.cells[k]) + ")");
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

// The engine reads a line into 148 characters and a free-text header line
// into 98, each with its line end; a longer line would spill into the next.
constexpr size_t kTitleChars = 147;
constexpr size_t kFreeTextChars = 97;

// A header line of text, on one line and cut to what the engine reads, with
// a note when it is cut.
std::string header_text(std::string s, size_t chars, int line_no, std::vector<std::string>& notes) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  if (s.size() <= chars) return s;
  notes.push_back("header line " + std::to_string(line_no) + " is cut from " +
                  std::to_string(s.size()) + " to the " + std::to_string(chars) +
                  " characters the engine reads");
  return s.substr(0, chars);
}

// What the model is handed for one model cell, as the watershed file and the
// report write it.
struct ModelCell {
  const GridCell* grid = nullptr;
  const LandUseRow* landuse = nullptr;
  const SoilRow* soil = nullptr;
  const ChannelRow* channel = nullptr;
  int division = 0;
  uint32_t rec = 0;  // receiving cell number and division
  int rec_division = 0;
  int direction = 0;
  int shape = 1;
  int channel_indicator = 0;  // 0 water cell, 1 no channel raster, 2 a channel
  int order = 0;              // Strahler order of the cell's channel, 0 without one
  double area_ac = 0;
  double bare_cn = 0;
  double land_slope_pct = 0;
  long slope_length_ft = 0;
  double k_factor = 0;
  double reach_ft = 0;
  double channel_slope_pct = 0;
  double side_slope_pct = 0;
};

struct Writer {
  const TerrainDir& t;
  const LandTables& tables;
  const std::vector<CellTerrain>& terrain;
  const std::vector<CellLand>& land;
  const std::vector<std::vector<int>>& pieces;  // subdivision codes per Kalvor cell
  double base_acres;

  ModelCell values(size_t k, size_t piece) const {
    const GridCell& g = t.cells[k];
    const CellTerrain& ct = terrain[k];
    ModelCell m;
    m.grid = &g;
    m.landuse = land[k].landuse;
    m.soil = land[k].soil;
    m.division = pieces[k][piece];
    m.area_ac = division_share(m.division) * base_acres;
    // The first piece takes the cell's inflow and its reach; the others drain into it.
    if (piece > 0) {
      m.rec = g.id;
      m.rec_division = pieces[k][0];
    } else if (g.receiving) {
      const auto it = std::lower_bound(t.cells.begin(), t.cells.end(), g.receiving,
                                       [](const GridCell& c, uint32_t id) { return c.id < id; });
      m.rec = g.receiving;
      m.rec_division = pieces[static_cast<size_t>(it - t.cells.begin())][0];
    } else {
      m.rec = t.cells.back().id + 1;  // beyond the last cell: outside the watershed
    }
    const bool water = m.landuse->water;
    m.direction = ct.direction;
    m.shape = ct.shape;
    m.bare_cn = water ? 100 : m.soil->bare_curve_number;
    m.channel_indicator = water ? 0 : ct.channel_rasters ? 2 : 1;
    m.order = ct.max_order;
    m.channel = &tables.channel(ct.max_order);
    m.land_slope_pct = ct.slope_percent;
    m.slope_length_ft = std::lround(ct.slope_length_ft);
    m.k_factor = water ? 0.0 : m.soil->k_factor;
    // The reach runs through the first piece; a smaller piece's own path
    // scales with its side.
    m.reach_ft = std::max(ct.reach_length_m, t.raster_m) * kFeetPerMetre *
                 (piece ? std::sqrt(m.area_ac / cell_acres(k)) : 1.0);
    // Printed to four decimals of a percent; the engine itself raises a
    // channel slope below 0.1 % to 0.1 %.
    m.channel_slope_pct = 100 * ct.reach_slope;
    m.side_slope_pct = ct.side_slope_percent;
    return m;
  }

  void cell(terrain::OutputFile& out, const ModelCell& m) const {
    const LandUseRow& u = *m.landuse;
    const SoilRow& s = *m.soil;
    const bool water = u.water;
    line(out, "%u %03d %u %03d %d %.1f %.3f %d", m.grid->id, m.division, m.rec, m.rec_division,
         m.direction, u.curve_number, 1000 * std::trunc(m.bare_cn) + m.land_slope_pct, m.shape);
    line(out, "%ld %.3f %.3f %.3f %.3f %.3f %d", m.slope_length_ft, u.overland_mannings, m.k_factor,
         u.c_factor, u.p_factor, u.surface_condition, u.cod_factor);
    const int fertilizer = !water && (u.n_fertilizer > 0 || u.p_fertilizer > 0);
    line(out, "%d %d 0 0 0 0 %d", water ? 5 : s.texture, fertilizer, m.channel_indicator);
    if (!water) {
      line(out, "SOIL %.6g %.6g %.6g %.6g", s.soil_n, s.soil_p, s.pore_water_n, s.pore_water_p);
      line(out, "%.6g %.6g %.6g %.6g %d", s.n_runoff_extraction, s.p_runoff_extraction,
           s.n_leach_extraction, s.p_leach_extraction, s.organic_matter);
    }
    if (fertilizer)
      line(out, "FERT %.3f %.3f %d %d", u.n_fertilizer, u.p_fertilizer, u.n_availability,
           u.p_availability);
    line(out, "CHANNEL %.3f 0.0 0.0 %.3f 0.0 0.0", m.channel->width_ft, m.channel->depth_ft);
    line(out, "%.2f 0.0 0.0 %.4f %.3f", m.reach_ft, m.channel_slope_pct, m.side_slope_pct);
    line(out, "%.4f 0 0.0 0.0 0.0", m.channel->mannings);
    if (m.channel_indicator > 0) line(out, "0 0 0 0 0");
  }

  double cell_acres(size_t k) const {
    double a = 0;
    for (int code : pieces[k]) a += division_share(code) * base_acres;
    return a;
  }
};

void write_file(const fs::path& path, const Options& o, const Writer& w,
                const std::vector<ModelCell>& cells, std::vector<std::string>& notes) {
  terrain::OutputFile out(path);
  const TerrainDir& t = w.t;
  line(out, "%s",
       header_text(
           "Watershed prepared by wsprep from the terrain project " + t.dir.filename().string(),
           kTitleChars, 1, notes)
           .c_str());
  line(out, "1 0 0 0 0 0");  // data checking on
  line(out, "%s",
       header_text("Terrain project " + t.dir.string(), kFreeTextChars, 3, notes).c_str());
  const std::string land = o.landuse_raster.empty() ? "land use " + o.landuse
                                                    : "land uses of " + o.landuse_raster.string();
  const std::string soil =
      o.soil_raster.empty() ? "soil " + o.soil : "soils of " + o.soil_raster.string();
  line(out, "%s", header_text(land + ", " + soil, kFreeTextChars, 4, notes).c_str());
  line(out, "%.6f 0 %zu 0 0 1 %.1f", w.base_acres, cells.size(), kPeakRateFactor);
  line(out, "%s %.3f 0.0 %.3f %.3f", o.storm.type.c_str(), o.storm.ei, o.storm.rain_in,
       o.storm.rain_n_ppm);
  for (const ModelCell& m : cells) w.cell(out, m);
  out.close();
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string csv_text(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// One row per model cell, in the order of the watershed file, with the values
// as it holds them.
void write_report(const fs::path& path, const std::vector<ModelCell>& cells) {
  terrain::OutputFile out(path);
  out.write(
      "cell,division,area_ac,landuse,soil,curve_number,land_slope_pct,slope_length_ft,"
      "slope_shape,k_factor,c_factor,p_factor,channel_order,channel_width_ft,channel_depth_ft,"
      "channel_length_ft,channel_slope_pct,channel_side_slope_pct\n");
  for (const ModelCell& m : cells) {
    out.printf("%u,%d,%.6f,", m.grid->id, m.division, m.area_ac);
    out.write(csv_text(m.landuse->name) + "," + csv_text(m.soil->name) + ",");
    out.printf("%.1f,%.3f,%ld,%d,%.3f,%.3f,%.3f,", m.landuse->curve_number, m.land_slope_pct,
               m.slope_length_ft, m.shape, m.k_factor, m.landuse->c_factor, m.landuse->p_factor);
    out.printf("%d,%.3f,%.3f,%.2f,%.4f,%.3f\n", m.order, m.channel->width_ft, m.channel->depth_ft,
               m.reach_ft, m.channel_slope_pct, m.side_slope_pct);
  }
  out.close();
}

Spread spread(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const size_t h = v.size() / 2;
  return {v.front(), v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2, v.back()};
}

// Where the model's methods meet values beyond the ranges they were made
// for. Each check counts the model cells and names the extreme once.
std::vector<std::string> range_warnings(const Summary& s, double cell_side_ft,
                                        const std::vector<ModelCell>& cells,
                                        const std::vector<CellTerrain>& terrain,
                                        const TerrainDir& t, const LandTables& tables) {
  std::vector<std::string> w;
  char buf[512];
  if (s.base_cell_acres > kMaxBaseCellAcres) {
    std::snprintf(buf, sizeof buf,
                  "the base cell is %.2f acres, above %.0f acres: the model's erosion takes the "
                  "cell side, %.0f ft, as the slope length, beyond the %.0f ft of RUSLE practice",
                  s.base_cell_acres, kMaxBaseCellAcres, cell_side_ft, kMaxSlopeLengthFt);
    w.push_back(buf);
  }
  struct Check {
    const char* what;     // what the cells have
    const char* extreme;  // the word naming the extreme: "largest", "smallest", ...
    bool above;           // the extreme is the largest value, else the smallest
    int decimals;
    const char* unit;
    const char* then;  // what is done about it, if anything
    std::function<bool(const ModelCell&)> outside;
    std::function<double(const ModelCell&)> value;
  };
  auto path_ft = [&](const ModelCell& m) {
    return terrain[static_cast<size_t>(m.grid - t.cells.data())].path_length_ft;
  };
  auto land = [](const ModelCell& m) { return m.land_slope_pct; };
  auto channel = [](const ModelCell& m) { return m.channel_slope_pct; };
  const int last_order = tables.channels.back().order;
  const std::string last_row = ", and take the section of that row (order " +
                               std::to_string(last_order) + " of " + tables.channel_name + ")";
  const Check checks[] = {
      {"a land slope above 50 %", "largest", true, 1, " %", "",
       [](const ModelCell& m) { return m.land_slope_pct > kSteepSlopePercent; }, land},
      {"a channel slope above 50 %", "largest", true, 1, " %", "",
       [](const ModelCell& m) { return m.channel_slope_pct > kSteepSlopePercent; }, channel},
      {"a land slope below the 0.2 % of the LS table of Agriculture Handbook 537", "smallest",
       false, 3, " %", "",
       [](const ModelCell& m) { return m.land_slope_pct < kLsTableMinSlopePercent; }, land},
      {"a land slope above the 60 % of the LS table of Agriculture Handbook 537", "largest", true,
       1, " %", "", [](const ModelCell& m) { return m.land_slope_pct > kLsTableMaxSlopePercent; },
       land},
      {"overland paths longer than 1000 ft", "longest", true, 0, " ft",
       ", cut to 1000 ft as in RUSLE practice",
       [&](const ModelCell& m) { return path_ft(m) > kMaxSlopeLengthFt; }, path_ft},
      {"channels of a Strahler order beyond the channel table's last row", "highest", true, 0, "",
       last_row.c_str(), [&](const ModelCell& m) { return m.order > last_order; },
       [](const ModelCell& m) { return double(m.order); }},
  };
  for (const Check& c : checks) {
    size_t count = 0;
    double extreme = 0;
    for (const ModelCell& m : cells)
      if (c.outside(m)) {
        const double v = c.value(m);
        extreme = !count++ ? v : c.above ? std::max(extreme, v) : std::min(extreme, v);
      }
    if (!count) continue;
    std::snprintf(buf, sizeof buf, "%zu model cells have %s (%s %.*f%s)%s", count, c.what,
                  c.extreme, c.decimals, extreme, c.unit, c.then);
    w.push_back(buf);
  }
  return w;
}

// A file this run writes may replace an older output, or a link at its name
// (the link, never what it names), but never a file of the terrain project, a
// file the run reads, something that is not a regular file, or the run's
// other output.
void check_output(const fs::path& path, const std::string& what, const Options& o) {
  if (path.filename().empty()) throw PrepError(path.string() + ": not a file name");
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (!fs::exists(st)) return;
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (fs::equivalent(dir, o.project, ec))
    throw PrepError(what + " " + path.string() + ": is a file of the terrain project " +
                    o.project.string());
  if (!fs::is_regular_file(st) && !fs::is_symlink(st))
    throw PrepError(what + " " + path.string() + ": exists and is not a regular file");
  std::vector<fs::path> inputs = o.tables;
  for (const fs::path& raster : {o.landuse_raster, o.soil_raster})
    if (!raster.empty()) inputs.push_back(raster);
  for (const fs::path& in : inputs)
    if (tools::same_entry(in, path) || (fs::is_regular_file(st) && fs::equivalent(in, path, ec)))
      throw PrepError(what + " " + path.string() + ": is " + in.string() +
                      ", which this run reads");
}

// The watershed file and the report may replace none of the run's inputs, nor
// each other.
void check_outputs(const Options& o) {
  check_output(o.out, "--out", o);
  if (o.report.empty()) return;
  check_output(o.report, "--report", o);
  if (tools::same_entry(o.report, o.out))
    throw PrepError("--report " + o.report.string() + ": is the watershed file of --out");
}

// Nor may the cell map, written for a project whose relief.tif places it.
void check_map_output(const Options& o, const TerrainDir& t) {
  if (!t.grid) return;
  const fs::path map = cell_map_path(o.out);
  check_output(map, "the cell map of --out", o);
  if (!o.report.empty() && tools::same_entry(o.report, map))
    throw PrepError("--report " + o.report.string() + ": is the cell map of --out");
}

// The model cells of each Kalvor cell: a whole base cell, or one cut by the
// watershed's edge made of quarters, sixteenths and sixty-fourths of it as
// near its share of the base cell as they come. Fills in the areas of `s`.
std::vector<std::vector<int>> divide_cells(const TerrainDir& t,
                                           const std::vector<CellTerrain>& terrain,
                                           const Options& o, Summary& s) {
  s.kalvor_cells = t.cells.size();
  s.pixels_per_cell = t.pixels_per_cell;
  const double raster_acres = t.raster_m * t.raster_m / kSquareMetresPerAcre;
  const double per_cell = static_cast<double>(t.pixels_per_cell) * t.pixels_per_cell;
  s.base_cell_acres = per_cell * raster_acres;
  // The file gives the base cell's area to six decimals of an acre.
  if (!(s.base_cell_acres >= kLeastBaseCellAcres) || !std::isfinite(s.base_cell_acres)) {
    char acres[32];
    std::snprintf(acres, sizeof acres, "%.4g", s.base_cell_acres);
    throw PrepError(o.project.string() + ": a base cell of " + std::to_string(t.pixels_per_cell) +
                    " x " + std::to_string(t.pixels_per_cell) + " rasters of " + show(t.raster_m) +
                    " m covers " + acres + " acres; the watershed file needs from 0.000001 acres");
  }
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
  return pieces;
}

// The ranges of the values over the model cells, and the warnings.
void summarise(const std::vector<ModelCell>& cells, const std::vector<CellTerrain>& terrain,
               const TerrainDir& t, const LandTables& tables, Summary& s) {
  auto over_cells = [&](auto value) {
    std::vector<double> v;
    v.reserve(cells.size());
    for (const ModelCell& m : cells) v.push_back(value(m));
    return spread(std::move(v));
  };
  s.land_slope_pct = over_cells([](const ModelCell& m) { return m.land_slope_pct; });
  s.slope_length_ft = over_cells([](const ModelCell& m) { return double(m.slope_length_ft); });
  s.curve_number = over_cells([](const ModelCell& m) { return m.landuse->curve_number; });
  s.channel_slope_pct = over_cells([](const ModelCell& m) { return m.channel_slope_pct; });
  const double side_ft = std::sqrt(s.base_cell_acres * kSquareFeetPerAcre);
  s.warnings = range_warnings(s, side_ft, cells, terrain, t, tables);
}

// The watershed file, its cell map and the report, each written beside its
// name and renamed over it only when all are complete; what killed runs left
// there goes first.
void write_outputs(const Options& o, const TerrainDir& t, const Writer& w,
                   const std::vector<ModelCell>& cells, Summary& s) {
  fs::path writing = o.out;
  try {
    tools::Replacement file(o.out);
    std::optional<tools::Replacement> report;
    if (!o.report.empty()) report.emplace(o.report);
    // The map needs the project's georeferenced grid; a project of another
    // generator may have only the rasters the watershed file is made from.
    std::optional<CellMapFile> map;
    if (t.grid) {
      map.emplace(t, w.pieces, s.model_cells, cell_map_path(o.out));
      s.cell_map = map->path();
    }
    write_file(file.temp(), o, w, cells, s.notes);
    if (report) {
      writing = o.report;
      write_report(report->temp(), cells);
    }
    writing = o.out;
    file.commit();
    if (map) map->commit();
    if (report) {
      writing = o.report;
      report->commit();
    }
  } catch (const std::exception& e) {
    if (dynamic_cast<const fs::filesystem_error*>(&e))
      throw PrepError(writing.string() + ": cannot be written: " + e.what());
    throw PrepError(e.what());
  }
}

}  // namespace

Summary prepare(const Options& o) {
  check_outputs(o);
  const LandTables tables = load_tables(o.tables, o.landuse_codes);
  const TerrainDir t = read_terrain_dir(o.project);
  check_map_output(o, t);
  const std::vector<CellLand> land = assign_land(t, tables, o);
  const std::vector<CellTerrain> terrain = measure_cells(t);

  Summary s;
  const std::vector<std::vector<int>> pieces = divide_cells(t, terrain, o, s);
  const Writer w{t, tables, terrain, land, pieces, s.base_cell_acres};
  std::vector<ModelCell> cells;
  cells.reserve(s.model_cells);
  for (size_t k = 0; k < t.cells.size(); ++k)
    for (size_t p = 0; p < pieces[k].size(); ++p) cells.push_back(w.values(k, p));
  summarise(cells, terrain, t, tables, s);
  write_outputs(o, t, w, cells, s);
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
  std::string text = buf;
  // Over the model cells, as the report lists them.
  auto range = [&](const char* what, const Spread& v, int decimals, const char* unit) {
    std::snprintf(buf, sizeof buf, "wsprep: %s from %.*f%s to %.*f%s, median %.*f%s\n", what,
                  decimals, v.min, unit, decimals, v.max, unit, decimals, v.median, unit);
    text += buf;
  };
  range("land slope", s.land_slope_pct, 3, " %");
  range("slope length", s.slope_length_ft, 0, " ft");
  range("curve number", s.curve_number, 1, "");
  range("channel slope", s.channel_slope_pct, 4, " %");
  for (const std::string& n : s.notes) text += "wsprep: note: " + n + "\n";
  for (const std::string& w : s.warnings) text += "wsprep: warning: " + w + "\n";
  return text;
}

}  // namespace wsprep

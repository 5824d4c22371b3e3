#include "land_tables.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "prep_error.h"
#include "text_fields.h"

namespace wsprep {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// One data row of a table, its fields reached by column name.
class Row {
 public:
  Row(const std::string& table, int line, const std::map<std::string, size_t>& columns,
      std::vector<std::string> fields)
      : table_(table), line_(line), columns_(columns), fields_(std::move(fields)) {}

  std::string at() const { return table_ + " line " + std::to_string(line_); }
  const std::string& text(const char* column) const { return fields_[columns_.at(column)]; }
  double number(const char* column) const {
    const std::optional<double> v = to_number(text(column));
    if (!v)
      throw PrepError(at() + ", column " + column + ": '" + text(column) + "' is not a number");
    return *v;
  }
  int whole(const char* column) const {
    const double v = number(column);
    if (v != std::trunc(v) || std::fabs(v) > 1e9)
      throw PrepError(at() + ", column " + column + ": '" + text(column) +
                      "' is not a whole number");
    return static_cast<int>(v);
  }
  double at_least(const char* column, double lo) const {
    const double v = number(column);
    if (v < lo)
      throw PrepError(at() + ", column " + column + ": " + show(v) + " is below " + show(lo));
    return v;
  }
  double curve_number(const char* column) const {
    const double v = number(column);
    if (v < 1 || v > 100)
      throw PrepError(at() + ", column " + column + ": curve number " + show(v) +
                      " is outside 1..100");
    return v;
  }
  char group() const {
    const std::string g = std::string(trim(text("group")));
    if (g.size() != 1 || std::toupper(static_cast<unsigned char>(g[0])) < 'A' ||
        std::toupper(static_cast<unsigned char>(g[0])) > 'D')
      throw PrepError(at() + ", column group: '" + g +
                      "' is not a hydrologic soil group (A, B, C or D)");
    return static_cast<char>(std::toupper(static_cast<unsigned char>(g[0])));
  }
  std::string name(const char* column) const {
    const std::string n = std::string(trim(text(column)));
    if (n.empty()) throw PrepError(at() + ", column " + column + ": the name is empty");
    return n;
  }
  int line() const { return line_; }

 private:
  const std::string& table_;
  int line_;
  const std::map<std::string, size_t>& columns_;
  std::vector<std::string> fields_;
};

const std::vector<const char*> kLandUseColumns = {"landuse",
                                                  "code",
                                                  "group",
                                                  "curve_number",
                                                  "c_factor",
                                                  "p_factor",
                                                  "surface_condition",
                                                  "overland_mannings",
                                                  "cod_factor",
                                                  "n_fertilizer",
                                                  "p_fertilizer",
                                                  "n_availability",
                                                  "p_availability",
                                                  "water"};
const std::vector<const char*> kSoilColumns = {"soil",
                                               "code",
                                               "group",
                                               "texture",
                                               "k_factor",
                                               "bare_curve_number",
                                               "soil_n",
                                               "soil_p",
                                               "pore_water_n",
                                               "pore_water_p",
                                               "n_runoff_extraction",
                                               "p_runoff_extraction",
                                               "n_leach_extraction",
                                               "p_leach_extraction",
                                               "organic_matter"};
const std::vector<const char*> kChannelColumns = {"order", "width", "depth", "mannings"};

LandUseRow landuse_row(const Row& r) {
  LandUseRow u;
  u.name = r.name("landuse");
  u.code = r.whole("code");
  u.group = r.group();
  u.curve_number = r.curve_number("curve_number");
  u.c_factor = r.at_least("c_factor", 0);
  u.p_factor = r.at_least("p_factor", 0);
  u.surface_condition = r.number("surface_condition");
  u.overland_mannings = r.at_least("overland_mannings", 0);
  u.cod_factor = r.whole("cod_factor");
  u.n_fertilizer = r.at_least("n_fertilizer", 0);
  u.p_fertilizer = r.at_least("p_fertilizer", 0);
  u.n_availability = r.whole("n_availability");
  u.p_availability = r.whole("p_availability");
  const int water = r.whole("water");
  if (water != 0 && water != 1)
    throw PrepError(r.at() + ", column water: " + std::to_string(water) + " is neither 0 nor 1");
  u.water = water == 1;
  u.line = r.line();
  return u;
}

SoilRow soil_row(const Row& r) {
  SoilRow s;
  s.name = r.name("soil");
  s.code = r.whole("code");
  s.group = r.group();
  s.texture = r.whole("texture");
  if (s.texture < 1 || s.texture > 4)
    throw PrepError(r.at() + ", column texture: " + std::to_string(s.texture) +
                    " is not a texture code (1 sand, 2 silt, 3 clay, 4 peat)");
  s.k_factor = r.at_least("k_factor", 0);
  s.bare_curve_number = r.curve_number("bare_curve_number");
  s.soil_n = r.at_least("soil_n", 0);
  s.soil_p = r.at_least("soil_p", 0);
  s.pore_water_n = r.at_least("pore_water_n", 0);
  s.pore_water_p = r.at_least("pore_water_p", 0);
  s.n_runoff_extraction = r.at_least("n_runoff_extraction", 0);
  s.p_runoff_extraction = r.at_least("p_runoff_extraction", 0);
  s.n_leach_extraction = r.at_least("n_leach_extraction", 0);
  s.p_leach_extraction = r.at_least("p_leach_extraction", 0);
  s.organic_matter = r.whole("organic_matter");
  s.line = r.line();
  return s;
}

ChannelRow channel_row(const Row& r) {
  ChannelRow c;
  c.order = r.whole("order");
  if (c.order < 0) throw PrepError(r.at() + ", column order: the order is negative");
  c.width_ft = r.number("width");
  c.depth_ft = r.number("depth");
  c.mannings = r.number("mannings");
  if (!(c.width_ft > 0) || !(c.depth_ft > 0) || !(c.mannings > 0))
    throw PrepError(r.at() + ": width, depth and Manning n must all be above 0");
  return c;
}

void check_landuse(const std::vector<LandUseRow>& rows, const std::string& table) {
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < i; ++j) {
      const LandUseRow &a = rows[j], &b = rows[i];
      const bool same_name = lower(a.name) == lower(b.name);
      const std::string at = table + " line " + std::to_string(b.line) + ": land use '" + b.name;
      if (same_name && a.group == b.group)
        throw PrepError(at + "' on group " + b.group + " is listed again (first on line " +
                        std::to_string(a.line) + ")");
      if (same_name != (a.code == b.code))
        throw PrepError(at + "' with code " + std::to_string(b.code) + " clashes with '" + a.name +
                        "' with code " + std::to_string(a.code) + " on line " +
                        std::to_string(a.line) + "; each land use has one code");
    }
}

void check_soils(const std::vector<SoilRow>& rows, const std::string& table) {
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (lower(rows[j].name) == lower(rows[i].name) || rows[j].code == rows[i].code)
        throw PrepError(table + " line " + std::to_string(rows[i].line) + ": soil '" +
                        rows[i].name + "' (code " + std::to_string(rows[i].code) +
                        ") repeats the name or code of line " + std::to_string(rows[j].line));
}

}  // namespace

void parse_table(LandTables& tables, const std::string& text, const std::string& name) {
  const std::vector<std::string_view> lines = split_lines(text);
  size_t i = 0;
  auto skip = [&] {
    while (i < lines.size() && (trim(lines[i]).empty() || trim(lines[i]).front() == '#')) ++i;
  };
  skip();
  if (i == lines.size()) throw PrepError(name + ": the table is empty");
  const int header_line = static_cast<int>(i + 1);
  std::vector<std::string> header = delimited_items(lines[i++]);
  std::map<std::string, size_t> columns;
  for (size_t k = 0; k < header.size(); ++k) columns.emplace(lower(header[k]), k);
  const std::string first = lower(header.front());
  const std::vector<const char*>* need = first == "landuse" ? &kLandUseColumns
                                         : first == "soil"  ? &kSoilColumns
                                         : first == "order" ? &kChannelColumns
                                                            : nullptr;
  if (!need)
    throw PrepError(name + " line " + std::to_string(header_line) + ": the first column is '" +
                    header.front() + "'; a table starts with landuse, soil or order");
  for (const char* c : *need)
    if (!columns.count(c))
      throw PrepError(name + " line " + std::to_string(header_line) + ": no column '" + c + "'");
  std::vector<LandUseRow> landuse;
  std::vector<SoilRow> soils;
  std::vector<ChannelRow> channels;
  for (skip(); i < lines.size(); ++i, skip()) {
    std::vector<std::string> fields = delimited_items(lines[i]);
    const int line = static_cast<int>(i + 1);
    if (fields.size() != header.size())
      throw PrepError(name + " line " + std::to_string(line) + ": " +
                      std::to_string(fields.size()) + " fields, but the header has " +
                      std::to_string(header.size()));
    const Row row(name, line, columns, std::move(fields));
    if (first == "landuse")
      landuse.push_back(landuse_row(row));
    else if (first == "soil")
      soils.push_back(soil_row(row));
    else
      channels.push_back(channel_row(row));
  }
  if (first == "landuse") {
    if (landuse.empty()) throw PrepError(name + ": the table has no rows");
    check_landuse(landuse, name);
    tables.landuse = std::move(landuse);
    tables.landuse_name = name;
  } else if (first == "soil") {
    if (soils.empty()) throw PrepError(name + ": the table has no rows");
    check_soils(soils, name);
    tables.soils = std::move(soils);
    tables.soil_name = name;
  } else {
    if (channels.empty()) throw PrepError(name + ": the table has no rows");
    std::sort(channels.begin(), channels.end(),
              [](const ChannelRow& a, const ChannelRow& b) { return a.order < b.order; });
    for (size_t k = 1; k < channels.size(); ++k)
      if (channels[k].order == channels[k - 1].order)
        throw PrepError(name + ": order " + std::to_string(channels[k].order) + " is listed twice");
    tables.channels = std::move(channels);
    tables.channel_name = name;
  }
}

LandTables load_tables(const std::vector<std::filesystem::path>& files, LandUseCodes codes) {
  LandTables t = default_tables();
  if (codes == LandUseCodes::kNlcd) use_nlcd_landuse(t);
  for (const auto& f : files) parse_table(t, read_text(f), f.string());
  return t;
}

const SoilRow* LandTables::soil_by_name(const std::string& name) const {
  for (const SoilRow& s : soils)
    if (lower(s.name) == lower(name)) return &s;
  return nullptr;
}

const SoilRow* LandTables::soil_by_code(int code) const {
  for (const SoilRow& s : soils)
    if (s.code == code) return &s;
  return nullptr;
}

const LandUseRow* LandTables::landuse_by_name(const std::string& name, char group) const {
  for (const LandUseRow& u : landuse)
    if (u.group == group && lower(u.name) == lower(name)) return &u;
  return nullptr;
}

const LandUseRow* LandTables::landuse_by_code(int code, char group) const {
  for (const LandUseRow& u : landuse)
    if (u.group == group && u.code == code) return &u;
  return nullptr;
}

bool LandTables::knows_landuse(const std::string& name) const {
  return std::any_of(landuse.begin(), landuse.end(),
                     [&](const LandUseRow& u) { return lower(u.name) == lower(name); });
}

bool LandTables::knows_landuse_code(int code) const {
  return std::any_of(landuse.begin(), landuse.end(),
                     [&](const LandUseRow& u) { return u.code == code; });
}

const ChannelRow& LandTables::channel(int order) const {
  const ChannelRow* best = &channels.front();
  for (const ChannelRow& c : channels)
    if (c.order <= order) best = &c;
  return *best;
}

std::vector<std::string> LandTables::landuse_names() const {
  std::vector<std::string> out;
  for (const LandUseRow& u : landuse)
    if (std::none_of(out.begin(), out.end(), [&](const std::string& n) { return n == u.name; }))
      out.push_back(u.name);
  return out;
}

std::vector<std::string> LandTables::soil_names() const {
  std::vector<std::string> out;
  for (const SoilRow& s : soils) out.push_back(s.name);
  return out;
}

}  // namespace wsprep

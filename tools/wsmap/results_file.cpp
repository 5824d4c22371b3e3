#include "results_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "map_error.h"

namespace wsmap {
namespace {

// Particle classes of the SEDIMENT lines, in the engine's order; the sixth
// line is their total.
constexpr const char* kClasses[] = {"clay", "silt", "small_aggregate", "large_aggregate",
                                    "sand", "total"};

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> w;
  size_t i = 0;
  while (true) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i == line.size()) return w;
    const size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    w.emplace_back(line, start, i - start);
  }
}

class Lines {
 public:
  explicit Lines(const std::filesystem::path& path) : path_(path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MapError(path.string() + ": cannot be read: " + std::strerror(errno));
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines_.push_back(std::move(l));
    }
  }
  bool done() const { return next_ >= lines_.size(); }
  const std::string& peek() const { return lines_[next_]; }
  // The next line; it must exist.
  const std::string& take(const char* what) {
    if (done()) fail("the file ends where " + std::string(what) + " should follow");
    return lines_[next_++];
  }
  size_t line_number() const { return next_; }  // of the line last taken
  [[noreturn]] void fail(const std::string& why) const {
    throw MapError(path_.string() + " line " + std::to_string(next_) + ": " + why);
  }
  // The words of the next line, which must be `count` numbers.
  std::vector<std::string> numbers(size_t count, const char* what) {
    std::vector<std::string> w = words(take(what));
    if (w.size() != count)
      fail(std::string(what) + " has " + std::to_string(count) + " values, this line " +
           std::to_string(w.size()));
    for (const std::string& s : w) {
      char* end = nullptr;
      std::strtod(s.c_str(), &end);
      if (end == s.c_str() || *end != '\0') fail("'" + s + "' in " + what + " is not a number");
    }
    return w;
  }
  // Moves past the line that opens `section`.
  void find(const char* section) {
    while (!done())
      if (take(section) == section) return;
    throw MapError(path_.string() + ": no " + section + " section; is it a results file (.nps)?");
  }

 private:
  std::filesystem::path path_;
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

int32_t key_of(Lines& in, const std::string& cell, const std::string& division) {
  char* end = nullptr;
  errno = 0;
  const long c = std::strtol(cell.c_str(), &end, 10);
  const bool cell_ok = *end == '\0' && errno == 0;
  const long d = std::strtol(division.c_str(), &end, 10);
  if (!cell_ok || *end != '\0' || c < 1 || c >= INT32_MAX / 1000 || d < 0 || d > 999)
    in.fail("'" + cell + " " + division + "' is not a cell number and subdivision code");
  return static_cast<int32_t>(c * 1000 + d);
}

std::string cell_name(int32_t key) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d %03d", key / 1000, key % 1000);
  return buf;
}

void add(std::vector<NamedValue>& out, std::string name, const std::string& value,
         const char* unit) {
  out.push_back({std::move(name), value, unit});
}

}  // namespace

const std::vector<Column>& cell_columns() {
  static const std::vector<Column> c = {
      {"cell", ""},
      {"division", ""},
      {"drainage_area_ac", "ac"},
      {"cell_runoff_in", "in"},
      {"runoff_in_in", "in"},
      {"peak_in_cfs", "cfs"},
      {"runoff_out_in", "in"},
      {"peak_out_cfs", "cfs"},
      {"upstream_share_pct", "%"},
      {"erosion_t_ac", "t/ac"},
      {"sediment_in_t", "t"},
      {"erosion_t", "t"},
      {"sediment_out_t", "t"},
      {"deposition_pct", "%"},
      {"n_cell_attached_lb_ac", "lb/ac"},
      {"n_attached_out_lb_ac", "lb/ac"},
      {"n_cell_soluble_lb_ac", "lb/ac"},
      {"n_soluble_out_lb_ac", "lb/ac"},
      {"n_soluble_out_ppm", "ppm"},
      {"p_cell_attached_lb_ac", "lb/ac"},
      {"p_attached_out_lb_ac", "lb/ac"},
      {"p_cell_soluble_lb_ac", "lb/ac"},
      {"p_soluble_out_lb_ac", "lb/ac"},
      {"p_soluble_out_ppm", "ppm"},
      {"cod_cell_lb_ac", "lb/ac"},
      {"cod_out_lb_ac", "lb/ac"},
      {"cod_out_ppm", "ppm"},
  };
  return c;
}

const std::vector<Column>& pesticide_columns() {
  static const std::vector<Column> c = {
      {"pest_cell_soluble_lb_ac", "lb/ac"}, {"pest_cell_soluble_ppm", "ppm"},
      {"pest_soluble_applied_pct", "%"},    {"pest_soluble_out_lb_ac", "lb/ac"},
      {"pest_soluble_out_ppm", "ppm"},      {"pest_cell_attached_lb_ac", "lb/ac"},
      {"pest_cell_attached_ppm", "ppm"},    {"pest_attached_applied_pct", "%"},
      {"pest_attached_out_lb_ac", "lb/ac"}, {"pest_attached_out_ppm", "ppm"},
      {"pest_leached_lb_ac", "lb/ac"},      {"pest_leached_pct", "%"},
  };
  return c;
}

Results read_results(const std::filesystem::path& path) {
  Results r;
  r.path = path;
  Lines in(path);

  in.find("INITIAL");
  r.watershed = in.take("the watershed identification");
  const auto a = in.numbers(9, "the first outlet line of INITIAL");
  const auto b = in.numbers(8, "the second outlet line of INITIAL");
  r.outlet_key = key_of(in, a[4], a[5]);
  add(r.outlet, "watershed", r.watershed, "");
  add(r.outlet, "drainage_area", a[0], "ac");
  add(r.outlet, "base_cell_area", a[1], "ac");
  add(r.outlet, "storm_rainfall", a[2], "in");
  add(r.outlet, "storm_ei", a[3], "");
  add(r.outlet, "outlet_cell", a[4], "");
  add(r.outlet, "outlet_division", a[5], "");
  add(r.outlet, "runoff", a[6], "in");
  add(r.outlet, "peak_flow", a[7], "cfs");
  add(r.outlet, "sediment_yield", a[8], "t");
  add(r.outlet, "attached_n", b[0], "lb/ac");
  add(r.outlet, "soluble_n", b[1], "lb/ac");
  add(r.outlet, "soluble_n_concentration", b[2], "ppm");
  add(r.outlet, "attached_p", b[3], "lb/ac");
  add(r.outlet, "soluble_p", b[4], "lb/ac");
  add(r.outlet, "soluble_p_concentration", b[5], "ppm");
  add(r.outlet, "cod", b[6], "lb/ac");
  add(r.outlet, "cod_concentration", b[7], "ppm");

  in.find("SEDIMENT");
  for (const char* cls : kClasses) {
    const auto s = in.numbers(7, "a SEDIMENT line");
    const std::string c = std::string(cls) + "_";
    add(r.outlet, c + "upland_erosion", s[0], "t/ac");
    add(r.outlet, c + "gully_erosion", s[1], "t/ac");
    add(r.outlet, c + "delivery_ratio", s[2], "%");
    add(r.outlet, c + "enrichment_ratio", s[3], "");
    add(r.outlet, c + "concentration", s[4], "ppm");
    add(r.outlet, c + "yield_per_acre", s[5], "t/ac");
    add(r.outlet, c + "yield", s[6], "t");
  }

  r.columns = cell_columns();
  in.find("SOIL_LOSS");
  std::unordered_map<int32_t, size_t> row_of;
  while (!in.done() && in.peek() != "****") {
    const auto c = in.numbers(9, "a cell line of SOIL_LOSS");
    const int32_t key = key_of(in, c[0], c[1]);
    if (!row_of.emplace(key, r.rows.size()).second)
      in.fail("cell " + cell_name(key) + " is listed twice in SOIL_LOSS");
    std::vector<std::string> row = c;
    for (int k = 1; k <= 5; ++k) in.numbers(5, "a particle-class line of SOIL_LOSS");
    const auto t = in.numbers(5, "the total line of a SOIL_LOSS cell");
    row.insert(row.end(), t.begin(), t.end());
    r.rows.push_back(std::move(row));
    r.keys.push_back(key);
  }
  in.take("**** after SOIL_LOSS");
  if (r.rows.empty()) in.fail("SOIL_LOSS lists no cells");

  in.find("NUTRIENT");
  for (size_t k = 0; k < r.rows.size(); ++k) {
    const auto n = in.numbers(8, "the nitrogen line of a NUTRIENT cell");
    if (key_of(in, n[0], n[1]) != r.keys[k])
      in.fail("NUTRIENT has cell " + n[0] + " " + n[1] + " where SOIL_LOSS has cell " +
              cell_name(r.keys[k]));
    const auto p = in.numbers(8, "the phosphorus and COD line of a NUTRIENT cell");
    std::vector<std::string>& row = r.rows[k];
    row.insert(row.end(), n.begin() + 3, n.end());
    row.insert(row.end(), p.begin(), p.end());
  }
  if (in.take("**** after the NUTRIENT cells") != "****")
    in.fail("NUTRIENT lists more cells than SOIL_LOSS");

  in.find("PESTICIDE");
  const std::vector<std::string> first = words(in.take("the PESTICIDE count or name"));
  if (first.size() == 1 && first[0] == "0") return r;
  if (first.size() < 2) in.fail("the PESTICIDE section opens with neither 0 nor a pesticide");
  r.pesticide = first[1];
  for (size_t w = 2; w < first.size(); ++w) r.pesticide += " " + first[w];
  const size_t width = pesticide_columns().size();
  r.columns.insert(r.columns.end(), pesticide_columns().begin(), pesticide_columns().end());
  for (std::vector<std::string>& row : r.rows) row.resize(row.size() + width);
  while (!in.done() && in.peek() != "****") {
    const auto v = in.numbers(3 + width, "a cell line of PESTICIDE");
    const int32_t key = key_of(in, v[0], v[1]);
    const auto it = row_of.find(key);
    if (it == row_of.end())
      in.fail("PESTICIDE has cell " + cell_name(key) + ", which SOIL_LOSS does not list");
    std::vector<std::string>& row = r.rows[it->second];
    std::copy(v.begin() + 3, v.end(), row.end() - static_cast<std::ptrdiff_t>(width));
  }
  in.take("**** after PESTICIDE");
  return r;
}

}  // namespace wsmap

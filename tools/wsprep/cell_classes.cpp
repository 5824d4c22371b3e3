#include "cell_classes.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "prep_error.h"
#include "text_fields.h"

namespace wsprep {
namespace {

// Values and cells listed by name in a message before the rest are counted.
constexpr size_t kListed = 6;

// "a, b and c" of the first kListed items, or "a, b, ... and `rest`" when
// there are more.
std::string listing(const std::vector<std::string>& items, const std::string& rest) {
  std::string s;
  const size_t shown = std::min(items.size(), kListed);
  for (size_t i = 0; i < shown; ++i)
    s += (i == 0 ? "" : i + 1 == shown && shown == items.size() ? " and " : ", ") + items[i];
  if (items.size() > shown) s += " and " + rest;
  return s;
}

}  // namespace

CellClasses count_classes(const TerrainDir& t, const terrain::Grid<float>& grid,
                          const std::string& file, const CodeCheck& check) {
  std::vector<std::map<int, uint32_t>> counts(t.cells.size());
  CellClasses out;
  out.rasters.assign(t.cells.size(), 0);
  out.no_data.assign(t.cells.size(), 0);
  std::map<double, size_t> bad;  // value -> rasters
  for (size_t i = 0; i < grid.size(); ++i) {
    const uint32_t k = t.cell_of[i];
    if (!k) continue;
    const float v = grid[i];
    ++out.rasters[k - 1];
    if (std::isnan(v)) {
      ++out.no_data[k - 1];
    } else if (v != std::trunc(v) || std::fabs(v) > 1e9 || !check(static_cast<int>(v)).empty()) {
      ++bad[v];
    } else {
      ++counts[k - 1][static_cast<int>(v)];
    }
  }
  if (!bad.empty()) {
    std::vector<std::string> items;
    size_t unlisted = 0;  // rasters of the values beyond the listed ones
    for (const auto& [v, n] : bad) {
      if (items.size() >= kListed) unlisted += n;
      const bool whole = v == std::trunc(v) && std::fabs(v) <= 1e9;
      char value[32];
      std::snprintf(value, sizeof value, "%g", v);
      items.push_back(whole ? "code " + std::string(value) + " (" + check(static_cast<int>(v)) +
                                  ") on " + counted(n, "raster")
                            : "value " + std::string(value) + " (not a whole-number code) on " +
                                  counted(n, "raster"));
    }
    const std::string rest =
        std::to_string(bad.size() - kListed) + " more values on " + counted(unlisted, "raster");
    throw PrepError(file + ": " + listing(items, rest) + " of the watershed");
  }
  out.code.assign(t.cells.size(), 0);
  for (size_t k = 0; k < counts.size(); ++k) {
    uint32_t best = 0;
    for (const auto& [code, count] : counts[k])
      if (count > best) best = count, out.code[k] = code;
  }
  return out;
}

void refuse_missing(const TerrainDir& t, const CellClasses& c, const std::string& file,
                    const std::function<bool(size_t)>& excused) {
  size_t rasters = 0;
  std::vector<std::string> cells;
  for (size_t k = 0; k < c.rasters.size(); ++k)
    if (!c.has_class(k) && !excused(k)) {
      rasters += c.no_data[k];
      cells.push_back(std::to_string(t.cells[k].id));
    }
  if (cells.empty()) return;
  throw PrepError(file + ": no data on " + counted(rasters, "raster") +
                  " of the watershed, more than half of " +
                  (cells.size() == 1 ? "cell " : "each of cells ") +
                  listing(cells, std::to_string(cells.size() - kListed) + " more cells"));
}

}  // namespace wsprep

#include "dem.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "relief_scale.h"
#include "terrain_error.h"

namespace terrain {
namespace {

// Walks the text token by token, keeping the line number for messages.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // The next blank-separated token, or an empty view at the end.
  std::string_view next() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
    size_t start = pos_;
    while (pos_ < text_.size() && !is_blank(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // Peeks at the next token without taking it.
  std::string_view peek() {
    Tokens copy = *this;
    return copy.next();
  }
  int line() const { return line_; }
  size_t remaining() const { return text_.size() - pos_; }

 private:
  static bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
  }
  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
};

std::optional<double> to_number(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::string number_text(double v) {
  std::ostringstream s;
  s.precision(15);
  s << v;
  return s.str();
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool starts_with_letter(std::string_view s) {
  return !s.empty() && std::isalpha(static_cast<unsigned char>(s.front())) &&
         !to_number(s).has_value();  // "nan" and "inf" are values, not keywords
}

}  // namespace

Dem parse_ascii_grid(std::string_view text, const std::string& name) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Tokens tok(text);
  std::optional<double> ncols, nrows, xll, yll, cellsize, nodata;
  bool x_center = false, y_center = false;
  auto fail = [&](const std::string& what) { throw TerrainError(name + ": " + what); };

  while (starts_with_letter(tok.peek())) {
    std::string key = lower(tok.next());
    int line = tok.line();
    std::string_view raw = tok.next();
    std::optional<double> value = to_number(raw);
    if (!value || !std::isfinite(*value))
      fail("line " + std::to_string(line) + ": the header entry " + key +
           " needs a number, found '" + std::string(raw) + "'");
    std::optional<double>* slot = nullptr;
    if (key == "ncols")
      slot = &ncols;
    else if (key == "nrows")
      slot = &nrows;
    else if (key == "xllcorner" || key == "xllcenter")
      slot = &xll, x_center = key == "xllcenter";
    else if (key == "yllcorner" || key == "yllcenter")
      slot = &yll, y_center = key == "yllcenter";
    else if (key == "cellsize")
      slot = &cellsize;
    else if (key == "nodata_value")
      slot = &nodata;
    else
      fail("line " + std::to_string(line) + ": unknown header entry '" + key + "'");
    if (slot->has_value()) fail("line " + std::to_string(line) + ": " + key + " given twice");
    *slot = value;
  }

  if (!ncols) fail("the header has no ncols line");
  if (!nrows) fail("the header has no nrows line");
  if (!xll) fail("the header has no xllcorner or xllcenter line");
  if (!yll) fail("the header has no yllcorner or yllcenter line");
  if (!cellsize) fail("the header has no cellsize line");
  for (auto [count, what] : {std::pair{*ncols, "ncols"}, std::pair{*nrows, "nrows"}}) {
    if (count != std::floor(count) || count < 1)
      fail(std::string(what) + " must be a whole number of at least 1, not " + number_text(count));
    if (count > kMaxRasterSide)
      fail(std::string(what) + " is " + number_text(count) + "; at most " +
           std::to_string(kMaxRasterSide) + " rows and columns are supported");
  }
  if (!(*cellsize > 0)) fail("cellsize must be greater than 0");

  const int cols = static_cast<int>(*ncols);
  const int rows = static_cast<int>(*nrows);
  const size_t count = static_cast<size_t>(rows) * cols;
  // Every value takes at least one character and a separator: a header that
  // declares more values than the file can hold is caught before allocating.
  if (count > tok.remaining() / 2 + 1)
    fail("the header declares " + std::to_string(rows) + " rows x " + std::to_string(cols) +
         " columns = " + std::to_string(count) + " values, but the file is far too short for them");

  Dem dem;
  dem.name = name;
  dem.cellsize = *cellsize;
  dem.xll = *xll - (x_center ? *cellsize / 2 : 0);
  dem.yll = *yll - (y_center ? *cellsize / 2 : 0);
  dem.z = Grid<float>(rows, cols);
  const float missing = std::numeric_limits<float>::quiet_NaN();
  for (size_t i = 0; i < count; ++i) {
    std::string_view raw = tok.next();
    if (raw.empty())
      fail("the header declares " + std::to_string(rows) + " rows x " + std::to_string(cols) +
           " = " + std::to_string(count) + " values, but the file holds only " + std::to_string(i));
    std::optional<double> v = to_number(raw);
    const int row = static_cast<int>(i / cols) + 1, col = static_cast<int>(i % cols) + 1;
    const std::string where = "line " + std::to_string(tok.line()) + " (row " +
                              std::to_string(row) + ", column " + std::to_string(col) + ")";
    if (!v) fail(where + ": '" + std::string(raw) + "' is not a number");
    if (nodata && *v == *nodata) {
      dem.z[i] = missing;
      continue;
    }
    if (!std::isfinite(*v)) fail(where + ": '" + std::string(raw) + "' is not a finite elevation");
    dem.z[i] = static_cast<float>(*v);
  }
  if (!tok.next().empty())
    fail("the file holds more values than the " + std::to_string(rows) + " rows x " +
         std::to_string(cols) + " columns its header declares");
  return dem;
}

Dem read_ascii_grid(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TerrainError(path + ": cannot open the DEM file");
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) throw TerrainError(path + ": cannot read the DEM file");
  return parse_ascii_grid(buf.str(), path);
}

void check_dem(const Dem& dem) {
  const std::string& name = dem.name;
  if (dem.z.nrows < 3 || dem.z.ncols < 3)
    throw TerrainError(name + ": the DEM has " + std::to_string(dem.z.nrows) + " row(s) and " +
                       std::to_string(dem.z.ncols) +
                       " column(s); at least 3 of each are needed to trace drainage");
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  size_t valid = 0;
  for (float v : dem.z.v) {
    if (std::isnan(v)) continue;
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
  if (lo < 0 || hi > kMaxReliefMetres) {
    std::ostringstream msg;
    msg << name << ": elevations run from " << lo << " to " << hi
        << " m; relief.out can hold only 0 to " << kMaxReliefMetres << " m";
    throw TerrainError(msg.str());
  }
}

}  // namespace terrain

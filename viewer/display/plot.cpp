#include "display/plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "raster/paths.h"

namespace rillview {

namespace {

constexpr double kRampEntries = 254;  // palette entries 2..255 of the ramp
constexpr int kRampStart = 2;
constexpr int kRampTop = 255;
constexpr int kColoursPerCycle = 16;  // subwatershed and cell-number colourings repeat after 16
constexpr double kChannelDigit = 4;   // last digit of a channel cell's subwatershed code
constexpr float kBoundaryInside = 1;
constexpr float kBoundaryBorder = 2;
constexpr float kSubwatershedBorder = -1;
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
constexpr int kBandRows = 256;        // rows prepared ahead at once
constexpr double kBorderRange = 2;    // a border-only plot maps 0..2 onto the ramp
constexpr double kBorderScale = 127;  // 254 / kBorderRange

// The whole-number part, rounded down, as the plot's integer arithmetic takes it. A conversion
// to a 64-bit integer is much cheaper than floor() where the value allows it.
inline double intPart(double v) {
  constexpr double kExact = 9.0e18;
  if (!(v > -kExact && v < kExact)) return std::floor(v);
  const auto t = static_cast<long long>(v);
  return static_cast<double>(t > v ? t - 1 : t);
}

// v mod 16 of a whole number, with the sign of v; huge values are folded safely.
double mod16(double whole) {
  return std::fmod(whole, kColoursPerCycle);
}

QRgb paletteRgb(const Palette& palette, double color_index) {
  if (!(color_index > -1 && color_index < kPaletteSize)) return kBlack;
  const int k = static_cast<int>(std::nearbyint(color_index));
  if (k >= kPaletteSize) return kBlack;
  return qRgb(palette.red[k], palette.green[k], palette.blue[k]);
}

// The first cell of the 3 x 3 block around (c, r), rows before columns and inside the grid,
// for which `hit` holds.
template <class Hit>
bool anyNeighbour(const FloatGrid& grid, int c, int r, int rows, int cols, Hit hit) {
  for (int i = r - 1; i <= r + 1; ++i) {
    if (i < 1 || i > rows) continue;
    for (int j = c - 1; j <= c + 1; ++j) {
      if (j < 1 || j > cols) continue;
      if (hit(grid(j, i))) return true;
    }
  }
  return false;
}

// Rows first..first + n - 1 of the column-major grid into row order, `pitch` values apart. Each
// column is read straight down, the prefetcher's best case; the band's rows are padded past a
// power of two (see bandPitch) so that the few destination lines being filled stay in cache
// until a tile of columns has completed them.
void transposeBand(const FloatGrid& grid, int first, int n, int cols, std::size_t pitch,
                   float* out) {
  constexpr int kTile = 16;  // columns per pass: one cache line of each band row
  for (int c0 = 1; c0 <= cols; c0 += kTile) {
    const int c1 = std::min(cols, c0 + kTile - 1);
    for (int c = c0; c <= c1; ++c) {
      const float* src = grid.column(c) + first;
      float* dst = out + static_cast<std::size_t>(c - 1);
      for (int i = 0; i < n; ++i) dst[static_cast<std::size_t>(i) * pitch] = src[i];
    }
  }
}

// Row pitch of the band: at least the width, and never a multiple of 4 KiB, whose rows would all
// fall into the same few cache sets and evict each other while the band is filled.
std::size_t bandPitch(int cols) {
  constexpr std::size_t kLine = 64 / sizeof(float);
  constexpr std::size_t kPage = 4096 / sizeof(float);
  std::size_t pitch = (static_cast<std::size_t>(cols) + kLine - 1) / kLine * kLine;
  if (pitch % kPage == 0 || pitch % kPage == kPage / 2) pitch += kLine;
  return pitch;
}

// The colour ramp alone, for rasters without a colouring of their own: the arithmetic of
// cellColour, with the colour of each whole-number value from Int(raster_min) - 1 to
// Int(raster_max) looked up in a table (values beyond it are computed).
class Ramp {
 public:
  Ramp(const PlotRules& rules, const Palette& palette)
      : scale_(rules.scale), min_(intPart(rules.raster_min)) {
    for (int i = 0; i < kPaletteSize; ++i)
      rgb_[static_cast<std::size_t>(i)] = paletteRgb(palette, i);
    const double lo = std::max(min_ - 1, -kTableReach);
    const double hi = std::min(intPart(rules.raster_max), lo + kTableEntries - 1);
    // Whole values lo..hi, between two entries that send a value to the arithmetic.
    table_.assign(2, kCompute);
    if (hi >= lo && lo > -kTableReach && hi < kTableReach) {
      first_ = static_cast<long long>(lo);
      table_.resize(static_cast<std::size_t>(hi - lo + 3), kCompute);
      for (std::size_t k = 1; k + 1 < table_.size(); ++k) {
        const double whole = lo + static_cast<double>(k - 1);
        table_[k] = colour(whole, whole >= 0);
      }
    }
  }
  // Colours of n values (0 for a cell left undrawn), the i-th written at out[i * pitch]. A value
  // is clamped to the table's reach, whose two ends hold kCompute: only the values beyond it
  // take the arithmetic, so the loop has one branch that is rarely taken.
  void colours(const float* values, int n, QRgb* out, std::size_t pitch) const {
    const QRgb* table = table_.data();
    const double below = static_cast<double>(first_) - 1;
    const double above = below + static_cast<double>(table_.size()) - 1;
    for (int i = 0; i < n; ++i) {
      const float v = values[i];
      double u = static_cast<double>(v);
      u = u > below ? u : below;  // NaN goes below as well
      u = u < above ? u : above;
      auto whole = static_cast<long long>(u);
      whole -= u < static_cast<double>(whole) ? 1 : 0;
      QRgb rgb = table[whole - first_ + 1];
      if (v == 0)
        rgb = 0;
      else if (rgb == kCompute)
        rgb = colour(intPart(v), v > 0);
      out[static_cast<std::size_t>(i) * pitch] = rgb;
    }
  }
  // Palette index of the value v.
  double index(float v) const { return index(intPart(v), v > 0); }

 private:
  static constexpr double kTableReach = 1e9;        // whole values the table may cover
  static constexpr double kTableEntries = 1 << 20;  // at most 4 MiB of colours
  static constexpr QRgb kCompute = 1;               // transparent: no palette colour is
  // Palette index of a value whose whole part is `whole`.
  double index(double whole, bool positive) const {
    double ci = intPart(scale_ * (whole - min_)) + kRampStart;
    if (positive && ci == kRampTop + 1) ci = kRampTop;
    if (ci < 1) ci = 1;
    return ci;
  }
  QRgb colour(double whole, bool positive) const {
    const double ci = index(whole, positive);
    return ci < kPaletteSize ? rgb_[static_cast<std::size_t>(ci)] : kBlack;
  }

  double scale_;
  double min_;
  std::array<QRgb, kPaletteSize> rgb_{};
  long long first_ = 0;
  std::vector<QRgb> table_;
};

}  // namespace

RasterKind rasterKindOf(const std::string& name) {
  const auto is = [&name](const char* tail) { return ends_with_nocase(name, tail); };
  if (is("relief.out")) return RasterKind::relief;
  if (is("uparea.out")) return RasterKind::upslope_area;
  if (is("flovec.out") || is("flovec.dat")) return RasterKind::flow_vectors;
  if (is("netw.out") || is("netw.dat")) return RasterKind::network;
  if (is("bound.out") || is("bound.dat")) return RasterKind::boundary;
  if (is("subwta.out") || is("subwta.dat")) return RasterKind::subwatershed;
  if (is("cell.out")) return RasterKind::cell_numbers;
  return RasterKind::values;
}

namespace {

// True when name is work_dir + one of the files, compared without regard to case.
bool isWorkFile(const std::string& name, const std::string& work_dir,
                std::initializer_list<const char*> files) {
  return std::any_of(files.begin(), files.end(),
                     [&](const char* file) { return equals_nocase(name, work_dir + file); });
}

}  // namespace

PlotFrame plotFrameFor(const std::string& name, const std::string& work_dir) {
  if (isWorkFile(name, work_dir, {"netw.out", "netw.dat"})) return PlotFrame::network;
  if (isWorkFile(name, work_dir, {"bound.out", "bound.dat"})) return PlotFrame::boundary;
  if (isWorkFile(name, work_dir, {"subwta.out", "subwta.dat"})) return PlotFrame::subwatershed;
  return PlotFrame::none;
}

PlotRules plotRulesFor(const std::string& name, const std::string& work_dir, double raster_min,
                       double raster_max, const PlotChoices& choices, double color_index) {
  PlotRules rules;
  rules.raster_min = raster_min;
  rules.raster_max = raster_max;
  setPlotScale(rules);
  const PlotFrame frame = plotFrameFor(name, work_dir);
  if (frame == PlotFrame::network && choices.net_colour) rules.net_colour = color_index;
  // Only the border of a two-tone raster: 0..2 onto the ramp, the outside white.
  if ((frame == PlotFrame::boundary && choices.plot_border) ||
      (frame == PlotFrame::subwatershed && choices.sub_border)) {
    rules.border_mode = 1;
    rules.range = kBorderRange;
    rules.scale = kBorderScale;
  }
  rules.boundary_border = frame == PlotFrame::boundary && choices.plot_border;
  rules.subwatershed_border = frame == PlotFrame::subwatershed && choices.sub_border;
  const RasterKind kind = rasterKindOf(name);
  if (kind == RasterKind::subwatershed) {
    rules.subwatershed = choices.sub_border     ? SubwatershedColours::border_only
                         : choices.sub_combined ? SubwatershedColours::combined
                                                : SubwatershedColours::separate;
  }
  rules.cell_numbers = isWorkFile(name, work_dir, {"cell.out"});
  rules.log_scale = kind == RasterKind::upslope_area && choices.log_area;
  return rules;
}

void setPlotScale(PlotRules& rules) {
  rules.range = intPart(rules.raster_max - rules.raster_min);
  if (rules.range == 0) rules.range = 1;
  rules.scale = kRampEntries / rules.range;
}

CellColour cellColour(const PlotRules& rules, const Palette& palette, const FloatGrid& grid, int c,
                      int r, int rows, int cols, float value) {
  double v = value;
  if (rules.boundary_border && v != 0 && v == kBoundaryInside &&
      anyNeighbour(grid, c, r, rows, cols, [](float n) { return n == 0; })) {
    v = kBoundaryBorder;
  }
  if (rules.subwatershed_border && v != 0) {
    const float own = static_cast<float>(v);
    if (anyNeighbour(grid, c, r, rows, cols, [own](float n) { return n != own; }))
      v = kSubwatershedBorder;
  }

  CellColour out;
  double ci = intPart(rules.scale * (intPart(v) - intPart(rules.raster_min))) + kRampStart;
  if (v > 0 && ci == kRampTop + 1) ci = kRampTop;
  if (ci < 1) ci = 1;
  if (rules.log_scale) ci = logRampIndex(v, rules.raster_min, rules.raster_max);

  bool skip = false;
  auto last_digit = [v] { return v - 10 * intPart(v / 10); };
  switch (rules.subwatershed) {
    case SubwatershedColours::none:
      break;
    case SubwatershedColours::border_only:
      skip = v != kSubwatershedBorder;
      if (!skip) ci = 0;
      break;
    case SubwatershedColours::combined:
      ci = v == 0 || last_digit() == kChannelDigit
               ? 0
               : kRampStart + kColoursPerCycle * mod16(intPart(v / 10));
      break;
    case SubwatershedColours::separate:
      ci = v == 0 || last_digit() == kChannelDigit
               ? 0
               : kRampStart + kColoursPerCycle * mod16(intPart(v));
      break;
  }
  if (rules.cell_numbers) ci = kColoursPerCycle * mod16(intPart(v - rules.raster_min));
  if (rules.net_colour) ci = *rules.net_colour;
  out.color_index = ci;
  if (skip) return out;

  if (rules.raster_min == 1 && rules.raster_max == 1) {
    // Two tones, such as a boundary of 0 and 1: the inside is left as it is, the outside black
    // (white when only the border is asked for) and border cells black.
    if (v == 1) return out;
    out.drawn = true;
    out.rgb = v == 0 && rules.border_mode == 1 ? kWhite : kBlack;
    return out;
  }
  if (v == 0) return out;
  out.drawn = true;
  out.rgb = paletteRgb(palette, ci);
  if (rules.shade && rules.shade->contains(c, r)) {
    const double f = (*rules.shade)(c, r);
    auto lit = [f](int channel) { return std::clamp(static_cast<int>(channel * f + 0.5), 0, 255); };
    out.rgb = qRgb(lit(qRed(out.rgb)), lit(qGreen(out.rgb)), lit(qBlue(out.rgb)));
  }
  return out;
}

double logRampIndex(double v, double lo, double hi) {
  if (!(v > 0)) return 1;
  const double span = hi > lo && lo > 0 ? std::log(hi / lo) : 0;
  const double t = span > 0 ? std::log(std::max(v, lo) / lo) / span : 0;
  return std::min(intPart(kRampEntries * t) + kRampStart, static_cast<double>(kRampTop));
}

namespace {

// Whether row r may be drawn: the caller's progress lets it, and no handler run during that
// yield has re-dimensioned the grid.
bool rowMayStart(const PlotRowStart& row_start, const FloatGrid& grid, int r, int rows, int cols) {
  return (!row_start || row_start(r)) && grid.contains(cols, rows);
}

// The plot below magnification 1: one pixel per k x k block, in the colour of the block's first
// raster; colourings that look at neighbours still look at them in the whole grid.
PlotResult plotSampled(Canvas& canvas, const FloatGrid& grid, int rows, int cols,
                       const Palette& palette, const PlotRules& rules, bool plain, const Ramp& ramp,
                       int k, const PlotRowStart& row_start) {
  PlotResult result;
  const int n = (cols + k - 1) / k;
  std::vector<float> values(static_cast<std::size_t>(n));
  std::vector<QRgb> colours(static_cast<std::size_t>(n));
  for (int r = 1, y = 1; r <= rows; r += k, ++y) {
    if (!rowMayStart(row_start, grid, r, rows, cols)) {
      result.stopped = true;
      break;
    }
    for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = grid(1 + i * k, r);
    if (plain) {
      ramp.colours(values.data(), n, colours.data(), 1);
      result.color_index = ramp.index(values.back());
    } else {
      for (int i = 0; i < n; ++i) {
        const CellColour cell = cellColour(rules, palette, grid, 1 + i * k, r, rows, cols,
                                           values[static_cast<std::size_t>(i)]);
        colours[static_cast<std::size_t>(i)] = cell.drawn ? cell.rgb : 0;
        result.color_index = cell.color_index;
      }
    }
    canvas.paintCells(1, y, 1, colours.data(), n);
    result.rows_drawn = r;
  }
  return result;
}

}  // namespace

PlotResult plotRaster(Canvas& canvas, const FloatGrid& grid, int rows, int cols,
                      const Palette& palette, const PlotRules& rules, double magnify_factor,
                      const PlotRowStart& row_start) {
  PlotResult result;
  if (rows < 1 || cols < 1 || !(magnify_factor > 0)) return result;
  const int magnify = pixels_per_raster(magnify_factor);
  const bool plain = !rules.boundary_border && !rules.subwatershed_border &&
                     rules.subwatershed == SubwatershedColours::none && !rules.cell_numbers &&
                     !rules.net_colour && !(rules.raster_min == 1 && rules.raster_max == 1) &&
                     !rules.log_scale && !rules.shade;
  const Ramp ramp(rules, palette);
  if (const int k = rasters_per_pixel(magnify_factor); k > 1)
    return plotSampled(canvas, grid, rows, cols, palette, rules, plain, ramp, k, row_start);
  // The grid is stored column by column while the plot goes row by row. A band of rows is
  // therefore prepared ahead, column by column: for plain rasters their colours straight away,
  // otherwise the values in row order, for the colourings that look at neighbours. Nothing is
  // drawn before its row's turn, so a cancel still stops at the start of a row.
  const std::size_t pitch = bandPitch(cols);
  std::vector<float> band;
  std::vector<QRgb> colours(plain ? 0 : static_cast<std::size_t>(cols));
  int band_first = 0, band_rows = 0;
  for (int r = 1; r <= rows; ++r) {
    if (!rowMayStart(row_start, grid, r, rows, cols)) {
      result.stopped = true;
      break;
    }
    if (r >= band_first + band_rows) {
      band_first = r;
      band_rows = std::min(kBandRows, rows - r + 1);
      if (plain) {
        colours.resize(pitch * static_cast<std::size_t>(band_rows));
        for (int c = 1; c <= cols; ++c)
          ramp.colours(grid.column(c) + r, band_rows, colours.data() + (c - 1), pitch);
      } else {
        band.resize(pitch * static_cast<std::size_t>(band_rows));
        transposeBand(grid, r, band_rows, cols, pitch, band.data());
      }
    }
    const std::size_t offset = static_cast<std::size_t>(r - band_first) * pitch;
    if (plain) {
      canvas.paintCells(1, (r - 1) * magnify + 1, magnify, colours.data() + offset, cols);
      result.color_index = ramp.index(grid(cols, r));
      result.rows_drawn = r;
      continue;
    }
    const float* values = band.data() + offset;
    for (int c = 1; c <= cols; ++c) {
      const CellColour cell = cellColour(rules, palette, grid, c, r, rows, cols, values[c - 1]);
      // Drawn colours are opaque, so 0 marks a cell left as it is.
      colours[static_cast<std::size_t>(c - 1)] = cell.drawn ? cell.rgb : 0;
      result.color_index = cell.color_index;
    }
    canvas.paintCells(1, (r - 1) * magnify + 1, magnify, colours.data(), cols);
    result.rows_drawn = r;
  }
  return result;
}

}  // namespace rillview

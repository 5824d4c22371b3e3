// The plot's colour arithmetic over arbitrary value ranges and values: raster_min and raster_max
// from a table of hard cases (NaN, infinities, equal ends, +-1e9, huge) or straight from the
// input, every colouring of the plot command, and a small grid of values from the input. Each
// drawn colour must be opaque and every pixel of the canvas must stay inside it.

#include <QImage>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "display/canvas.h"
#include "display/palette.h"
#include "display/plot.h"
#include "raster/float_grid.h"

namespace {

using namespace rillview;

// Reads the input front to back; past its end every value is 0.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  float f32() {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= std::uint32_t{byte()} << (8 * i);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::array<float, 16> kHardValues = {kNaN,   kInf,  -kInf,   0,          1,      -1,
                                               1e9f,   -1e9f, 3.4e38f, -3.4e38f,   1e-30f, 2,
                                               127.5f, 255,   256,     16777217.0f};

// A value taken either from the table of hard cases or as four raw bytes.
float value(Bytes& in) {
  const std::uint8_t pick = in.byte();
  return pick < 128 ? kHardValues[pick % kHardValues.size()] : in.f32();
}

const Palette& palette() {
  static const Palette p = buildPalette();
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  const int rows = 1 + in.byte() % 6;
  const int cols = 1 + in.byte() % 6;
  const int magnify = 1 + in.byte() % 3;
  const std::uint8_t flags = in.byte();

  PlotRules rules;
  rules.raster_min = value(in);
  rules.raster_max = (flags & 0x80) ? rules.raster_min : value(in);  // min = max as well
  setPlotScale(rules);
  if (flags & 0x01) {  // the border plots' fixed scale
    rules.border_mode = 1;
    rules.range = 2;
    rules.scale = 127;
  }
  rules.boundary_border = flags & 0x02;
  rules.subwatershed_border = flags & 0x04;
  rules.subwatershed = static_cast<SubwatershedColours>((flags >> 3) % 4);
  rules.cell_numbers = flags & 0x20;
  if (flags & 0x40) rules.net_colour = value(in);  // a colour-bar pick may be anything

  FloatGrid grid;
  if (!grid.resize(cols, rows)) return 0;
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= cols; ++c) grid(c, r) = value(in);
  }

  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      const CellColour cell = cellColour(rules, palette(), grid, c, r, rows, cols);
      if (cell.drawn && qAlpha(cell.rgb) != 255) __builtin_trap();
    }
  }
  // One pixel more on each side than the plot covers: the plot must leave the margin alone.
  const QRgb margin = qRgb(1, 2, 3);
  Canvas canvas(QSize(cols * magnify + 2, rows * magnify + 2), QColor(margin));
  const PlotResult result =
      plotRaster(canvas, grid, rows, cols, palette(), rules, magnify, [](int) { return true; });
  if (result.rows_drawn != rows) __builtin_trap();
  const QImage& image = canvas.storedImage();
  for (int x = 0; x < image.width(); ++x) {
    if (image.pixel(x, 0) != margin || image.pixel(x, image.height() - 1) != margin)
      __builtin_trap();
  }
  for (int y = 0; y < image.height(); ++y) {
    if (image.pixel(0, y) != margin || image.pixel(image.width() - 1, y) != margin)
      __builtin_trap();
  }
  return 0;
}

/*
 * Draws four BMP pictures of a project and writes a list file that names them. One sampling step,
 * set by the longer raster side, keeps each picture within the size limit; a pixel shows a single
 * raster, not an average. write_demo gives write_bmp a colour function for each picture, and
 * write_bmp calls it pixel by pixel while writing rows through OutputFile, so a failed write
 * throws and the files after it are not made.
 */
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "output_file.h"

namespace terrain {
namespace {

constexpr int kMaxPictureSide = 800;  // pixels; larger rasters are sampled

// Low byte first, as BMP wants whatever the machine's byte order: 0x1234 becomes 34 12.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}

// t runs from 0 (all a) to 1 (all b); adding 0.5 rounds to nearest. From 120 to 0 at t = 0.2 gives
// 96.
Rgb mix(Rgb a, Rgb b, double t) {
  auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + (y - x) * t + 0.5); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// A colour for a number, spread so that neighbouring numbers differ.
Rgb label_colour(uint32_t v) {
  // The product wraps modulo 2^32 by design. Each colour part then takes 7 bits and lands between
  // 80 and 207, clear of black and white.
  uint32_t h = v * 2654435761U;
  h ^= h >> 15;
  return {static_cast<uint8_t>(80 + (h & 0x7f)), static_cast<uint8_t>(80 + ((h >> 8) & 0x7f)),
          static_cast<uint8_t>(80 + ((h >> 16) & 0x7f))};
}

struct Picture {
  const Project& p;
  int step;  // rasters per pixel
  // Rounded up so the last rasters get a pixel: 801 columns at step 2 make 401 pixels, the last
  // one showing column 800.
  int width() const { return (p.drainage.code.ncols + step - 1) / step; }
  int height() const { return (p.drainage.code.nrows + step - 1) / step; }
  size_t raster(int x, int y) const {
    return p.drainage.code.index(std::min(y * step, p.drainage.code.nrows - 1),
                                 std::min(x * step, p.drainage.code.ncols - 1));
  }
};

}  // namespace

void write_bmp(const std::filesystem::path& path, int width, int height,
               const std::function<Rgb(int x, int y)>& pixel) {
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, stored as 16. The
  // padding stays 0 because the loop below never writes to it.
  const uint32_t row_bytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t image_bytes = row_bytes * height;
  std::vector<uint8_t> head;
  head.push_back('B');
  head.push_back('M');
  put32(head, 54 + image_bytes);  // file size
  put32(head, 0);
  put32(head, 54);  // offset of the pixels
  put32(head, 40);  // size of the information header
  put32(head, width);
  put32(head, height);  // positive: rows stored bottom up
  put16(head, 1);       // planes
  put16(head, 24);      // bits per pixel
  put32(head, 0);       // no compression
  put32(head, image_bytes);
  put32(head, 2835);  // 72 dots per inch
  put32(head, 2835);
  put32(head, 0);
  put32(head, 0);
  OutputFile out(path);
  out.write(head.data(), head.size());
  std::vector<uint8_t> row(row_bytes, 0);
  // The file starts with the bottom row, so pixel() is called with y falling, while y = 0 remains
  // the top of the picture.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      // Stored blue, green, red.
      row[3 * x] = c.b;
      row[3 * x + 1] = c.g;
      row[3 * x + 2] = c.r;
    }
    out.write(row.data(), row.size());
  }
  out.close();
}

void write_demo(const Project& p, const std::filesystem::path& dir) {
  const Drainage& d = p.drainage;
  const int side = std::max(d.code.nrows, d.code.ncols);
  // Rounded up: a side of 800 gives step 1, 801 gives step 2.
  const Picture pic{p, (side + kMaxPictureSide - 1) / kMaxPictureSide};
  float lo = 0, hi = 0;
  bool any = false;
  for (float e : d.elev.v)
    if (!std::isnan(e)) lo = any ? std::min(lo, e) : e, hi = any ? std::max(hi, e) : e, any = true;
  // Level terrain, or none at all, gets a span of 1 to avoid dividing by zero.
  const double span = hi > lo ? hi - lo : 1;
  const Rgb none{0, 0, 0}, low{40, 110, 60}, high{235, 225, 200};
  auto relief = [&](size_t i) {
    return std::isnan(d.elev[i]) ? none : mix(low, high, (d.elev[i] - lo) / span);
  };
  // Pales the relief so the colours drawn over it stand out, more strongly outside the watershed.
  auto faded = [&](size_t i) {
    return mix(relief(i), Rgb{255, 255, 255}, d.inside[i] ? 0.2 : 0.6);
  };

  write_bmp(dir / "demo_relief.bmp", pic.width(), pic.height(),
            [&](int x, int y) { return relief(pic.raster(x, y)); });
  write_bmp(dir / "demo_network.bmp", pic.width(), pic.height(), [&](int x, int y) {
    const size_t i = pic.raster(x, y);
    const int order = p.network.strahler[i];
    // Blue darkens with the order: order 1 mixes in 0.2 of the dark end, and orders from 5 up look
    // the same.
    if (order) return mix(Rgb{120, 170, 255}, Rgb{0, 0, 160}, std::min(1.0, order / 5.0));
    return faded(i);
  });
  write_bmp(dir / "demo_subareas.bmp", pic.width(), pic.height(), [&](int x, int y) {
    const size_t i = pic.raster(x, y);
    const uint32_t s = p.network.subwta[i];
    if (!s) return faded(i);
    // The last digit of the code gives the kind of subarea.
    if (s % 10 == kChannelCell) return Rgb{255, 255, 0};
    return s % 10 == kSourceArea  ? Rgb{255, 0, 0}
           : s % 10 == kRightBank ? Rgb{0, 175, 0}
                                  : Rgb{0, 175, 175};
  });
  write_bmp(dir / "demo_cells.bmp", pic.width(), pic.height(), [&](int x, int y) {
    const size_t i = pic.raster(x, y);
    const uint32_t id = p.kalvor.cell_of[i];
    return id ? label_colour(id) : faded(i);
  });

  // The leading 4 must match the number of names listed, and the names must match the files
  // written above.
  OutputFile out(dir / "demo.inp");
  // Pictures per cycle, cycles, seconds per picture, then the pictures.
  out.write("4\n2\n2.5\ndemo_relief.bmp\ndemo_network.bmp\ndemo_subareas.bmp\ndemo_cells.bmp\n");
  out.close();
}

}  // namespace terrain

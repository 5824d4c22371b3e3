#pragma once
// Rasters of a working directory. Binary rasters (".out"): a 5-byte header
// (value width, then rows and columns as 16-bit little-endian numbers), then
// the values column by column, rows 1 to nrows of column 1 first, each 1 byte
// or 4 bytes unsigned little-endian. Text rasters: the values in row order,
// one raster row per line, separated by blanks.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "output_file.h"

namespace terrain {

inline constexpr int kRasterHeaderBytes = 5;

// value(row, col), 0-based, must fit the width (1 or 4 bytes). The writers
// are templates so that the value, asked for every raster, is inlined.
template <class Value>
void write_binary_raster(const std::filesystem::path& path, int nrows, int ncols, int width,
                         const Value& value) {
  OutputFile out(path);
  const uint8_t header[kRasterHeaderBytes] = {
      static_cast<uint8_t>(width), static_cast<uint8_t>(nrows & 0xff),
      static_cast<uint8_t>(nrows >> 8), static_cast<uint8_t>(ncols & 0xff),
      static_cast<uint8_t>(ncols >> 8)};
  out.write(header, sizeof header);
  // Columns are written a block at a time: the block is filled row by row
  // from the row-ordered grid and leaves the buffer column by column.
  constexpr int kBlockCols = 64;
  std::vector<uint8_t> block(static_cast<size_t>(kBlockCols) * nrows * width);
  for (int c0 = 0; c0 < ncols; c0 += kBlockCols) {
    const int cols = std::min(kBlockCols, ncols - c0);
    for (int r = 0; r < nrows; ++r)
      for (int j = 0; j < cols; ++j) {
        const uint32_t v = value(r, c0 + j);
        uint8_t* at = &block[(static_cast<size_t>(j) * nrows + r) * width];
        at[0] = static_cast<uint8_t>(v);
        if (width == 4) {
          at[1] = static_cast<uint8_t>(v >> 8);
          at[2] = static_cast<uint8_t>(v >> 16);
          at[3] = static_cast<uint8_t>(v >> 24);
        }
      }
    out.write(block.data(), static_cast<size_t>(cols) * nrows * width);
  }
  out.close();
}

template <class Value>
void write_text_raster(const std::filesystem::path& path, int nrows, int ncols,
                       const Value& value) {
  OutputFile out(path);
  for (int r = 0; r < nrows; ++r) {
    for (int c = 0; c < ncols; ++c) {
      if (c) out.put(' ');
      out.number(uint32_t{value(r, c)});
    }
    out.put('\n');
  }
  out.close();
}

}  // namespace terrain

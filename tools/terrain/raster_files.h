#pragma once
// Rasters of a working directory. Binary rasters (".out"): a 5-byte header
// (value width, then rows and columns as 16-bit little-endian numbers), then
// the values column by column, rows 1 to nrows of column 1 first, each 1 byte
// or 4 bytes unsigned little-endian. Text rasters: the values in row order,
// one raster row per line, separated by blanks.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>

#include "ordered_pieces.h"
#include "output_file.h"

namespace terrain {

inline constexpr int kRasterHeaderBytes = 5;

// value(row, col), 0-based, must fit the width (1 or 4 bytes). The writers
// are templates so that the value, asked for every raster, is inlined; it is
// asked on several threads at once (ordered_pieces.h), so it must only read.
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
  const size_t blocks = (static_cast<size_t>(ncols) + kBlockCols - 1) / kBlockCols;
  make_in_order<PieceBuffer>(
      blocks, worker_threads(),
      [&](size_t k, PieceBuffer& block) {
        const int c0 = static_cast<int>(k) * kBlockCols;
        const int cols = std::min(kBlockCols, ncols - c0);
        const size_t bytes = static_cast<size_t>(cols) * nrows * width;
        uint8_t* base = reinterpret_cast<uint8_t*>(block.room(bytes));
        for (int r = 0; r < nrows; ++r)
          for (int j = 0; j < cols; ++j) {
            const uint32_t v = value(r, c0 + j);
            uint8_t* at = base + (static_cast<size_t>(j) * nrows + r) * width;
            at[0] = static_cast<uint8_t>(v);
            if (width == 4) {
              at[1] = static_cast<uint8_t>(v >> 8);
              at[2] = static_cast<uint8_t>(v >> 16);
              at[3] = static_cast<uint8_t>(v >> 24);
            }
          }
        block.commit(bytes);
      },
      [&](const PieceBuffer& block) { out.write(block.data(), block.size()); });
  out.close();
}

template <class Value>
void write_text_raster(const std::filesystem::path& path, int nrows, int ncols,
                       const Value& value) {
  OutputFile out(path);
  constexpr int kPieceRows = 16;
  constexpr size_t kMaxChars = 11;  // a 32-bit number and its separator
  const size_t pieces = (static_cast<size_t>(nrows) + kPieceRows - 1) / kPieceRows;
  make_in_order<PieceBuffer>(
      pieces, worker_threads(),
      [&](size_t k, PieceBuffer& text) {
        const int r0 = static_cast<int>(k) * kPieceRows;
        for (int r = r0; r < std::min(nrows, r0 + kPieceRows); ++r) {
          char* const start = text.room(static_cast<size_t>(ncols) * kMaxChars + 1);
          char* p = start;
          for (int c = 0; c < ncols; ++c) {
            if (c) *p++ = ' ';
            p = std::to_chars(p, p + kMaxChars, uint32_t{value(r, c)}).ptr;
          }
          *p++ = '\n';
          text.commit(static_cast<size_t>(p - start));
        }
      },
      [&](const PieceBuffer& text) { out.write(text.data(), text.size()); });
  out.close();
}

}  // namespace terrain

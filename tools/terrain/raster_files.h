#pragma once
// Rasters of a working directory. Binary rasters (".out"): a 5-byte header
// (value width, then rows and columns as 16-bit little-endian numbers), then
// the values column by column, rows 1 to nrows of column 1 first, each 1 byte
// or 4 bytes unsigned little-endian. Text rasters: the values in row order,
// one raster row per line, separated by blanks.

#include <cstdint>
#include <filesystem>
#include <functional>

namespace terrain {

inline constexpr int kRasterHeaderBytes = 5;

// value(row, col), 0-based, must fit the width (1 or 4 bytes).
using RasterValue = std::function<uint32_t(int row, int col)>;

void write_binary_raster(const std::filesystem::path& path, int nrows, int ncols, int width,
                         const RasterValue& value);
void write_text_raster(const std::filesystem::path& path, int nrows, int ncols,
                       const RasterValue& value);

}  // namespace terrain

#pragma once
// The demonstration pictures of a working directory (24-bit BMP files) and
// the slide-show script demo.inp that shows them.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "project.h"

namespace terrain {

struct Rgb {
  uint8_t r, g, b;
};

// An uncompressed 24-bit BMP of width x height pixels; pixel(x, y) with y = 0 at the top.
void write_bmp(const std::filesystem::path& path, int width, int height,
               const std::function<Rgb(int x, int y)>& pixel);

// Writes the pictures and demo.inp into `dir`.
void write_demo(const Project& p, const std::filesystem::path& dir);

}  // namespace terrain

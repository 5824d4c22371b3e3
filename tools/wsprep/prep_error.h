#pragma once

#include <stdexcept>
#include <string>

namespace wsprep {

// Anything that stops a watershed input from being prepared: a missing or
// inconsistent terrain file, bad land data or tables, a file that cannot be
// written. The message names the file and the line, raster or cell.
struct PrepError : std::runtime_error {
  explicit PrepError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace wsprep

#pragma once

#include <stdexcept>
#include <string>

namespace wsmap {

// Anything that stops results from being mapped: a results file, cell map or
// project that cannot be read or that do not belong together, an output that
// cannot be written. The message names the file(s) and the line or cell.
struct MapError : std::runtime_error {
  explicit MapError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace wsmap

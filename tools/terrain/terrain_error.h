#pragma once

#include <stdexcept>
#include <string>

namespace terrain {

// Anything that stops a project from being generated: bad input, bad options,
// a file that cannot be written. The message is meant for the user as it stands.
struct TerrainError : std::runtime_error {
  explicit TerrainError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace terrain

// Names of a run's files: the data file name with its last three characters
// replaced by a three-letter suffix (wshed.dat -> wshed.nps).
#pragma once

#include <string>

namespace stormcalc {

// Shortest data file name that has three characters to replace.
inline constexpr std::size_t kSuffixChars = 3;

inline bool has_replaceable_suffix(const std::string& data_name) {
  return data_name.size() >= kSuffixChars;
}

// A name too short to replace (which the driver refuses) just gets the suffix.
inline std::string output_name(const std::string& data_name, const char* suffix) {
  if (!has_replaceable_suffix(data_name)) return data_name + suffix;
  return data_name.substr(0, data_name.size() - kSuffixChars) + suffix;
}

}  // namespace stormcalc

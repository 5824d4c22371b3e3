#pragma once
// Fixed message texts of the raster reads and the queries' file errors, shown by the form with
// the warning icon.

#include <string>

namespace rillview {

inline constexpr const char* kMsgNoFileName = "Must have valid filename!";
inline constexpr const char* kMsgNoRowsCols = "Must enter number of rows and columns to process!";
inline constexpr const char* kMsgBadRaster = "Error --- Invalid Filename or Problem in Data!";

// A table or raster of the working directory that a query needs but cannot open or read.
inline std::string unreadable_file_message(const std::string& path) {
  return "Error --- " + path + " could not be read!";
}
// A file the viewer writes that it cannot create or replace.
inline std::string unwritable_file_message(const std::string& path) {
  return "Error --- " + path + " could not be written!";
}

// A save refused because its name is one of the project's own files.
inline std::string project_file_message(const std::string& path) {
  return "Error --- " + path + " is a file of the project and is not replaced!";
}
// A save refused because something that is not a regular file has its name.
inline std::string not_a_file_message(const std::string& path) {
  return "Error --- " + path + " is not a regular file and is not replaced!";
}

}  // namespace rillview

#pragma once
// Fixed message texts of the raster reads, shown by the form with the warning icon.

namespace rillview {

inline constexpr const char* kMsgNoFileName = "Must have valid filename!";
inline constexpr const char* kMsgNoRowsCols = "Must enter number of rows and columns to process!";
inline constexpr const char* kMsgBadRaster = "Error --- Invalid Filename or Problem in Data!";

}  // namespace rillview

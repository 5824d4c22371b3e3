#pragma once
// Small text readers shared by the terrain files and the land tables.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wsprep {

// The whole file; PrepError naming it when it cannot be read.
std::string read_text(const std::filesystem::path& path);

// The lines of a text, without their LF or CRLF ends.
std::vector<std::string_view> split_lines(std::string_view text);

std::string_view trim(std::string_view s);

// A finite number written in full (a leading '+' allowed), or nothing.
std::optional<double> to_number(std::string_view s);

// Delimited items: an item ends at a comma or a line end, leading blanks are
// skipped, an item starting with a double quote runs to its closing quote
// (a doubled quote inside it stands for one quote).
std::vector<std::string> delimited_items(std::string_view line);

// A number in the shortest form that reads back the same, for messages.
std::string show(double v);

// A count of things for messages, its thousands grouped: "1 raster", "4,310 rasters".
std::string counted(size_t n, const std::string& noun);

}  // namespace wsprep

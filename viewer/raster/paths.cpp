/*
 * Compares names without regard to case and normalises a typed directory into a '/'-separated
 * prefix that a bare file name can be appended to.
 */
#include "raster/paths.h"

#include <cctype>

#include "raster/numbers.h"

namespace rillview {

namespace {
char lower(char c) {
  // std::tolower is undefined for negative values, which a plain char above 127 may have, hence
  // the cast.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
}  // namespace

bool equals_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool ends_with_nocase(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() &&
         equals_nocase(name.substr(name.size() - suffix.size()), suffix);
}

std::string work_dir_from_text(std::string_view typed) {
  std::string dir(trim_blanks(typed));
  for (char& c : dir) {
    if (c == '\\') c = '/';
  }
  // A drive root such as "c:/" or a bare "c:" stands for the file-system root.
  const bool has_drive = dir.size() >= 2 && std::isalpha(static_cast<unsigned char>(dir[0])) &&
                         dir[1] == ':' && (dir.size() == 2 || dir[2] == '/');
  // "c:" becomes "/" and "c:/data" becomes "/data", while "c:data" is no drive root and ends as
  // "c:data/".
  if (has_drive) dir = dir.size() == 2 ? std::string("/") : dir.substr(2);
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace rillview

#pragma once
// The Kalvor tables and netw.tab as small fixture texts.

#include <cstdio>
#include <string>
#include <vector>

namespace rillview::testing {

// Fields right-aligned in 8 columns each.
inline std::string fixed_line(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& f : fields) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%8s", f.c_str());
    line += buffer;
  }
  return line + "\r\n";
}

// A Kalvor table: 6 header lines, line 7 with n, then the given lines.
inline std::string kalvor_table(const std::string& n, const std::vector<std::string>& lines) {
  std::string text = "title\r\nsource\r\n\r\nhead\r\nhead\r\nunits\r\n" + fixed_line({n});
  for (const std::string& l : lines) text += l;
  return text;
}

// netw.tab with one channel per entry: fields 3..6 are chusr, chusc, chdsr, chdsc, 16 chindex.
struct Channel {
  int chindex, chusr, chusc, chdsr, chdsc;
};
inline std::string netw_table(const std::vector<Channel>& channels) {
  std::string text;
  for (int i = 1; i <= 27; ++i) text += "header\n";
  for (const Channel& c : channels) {
    for (int f = 1; f <= 24; ++f) {
      int v = f;
      if (f == 3) v = c.chusr;
      if (f == 4) v = c.chusc;
      if (f == 5) v = c.chdsr;
      if (f == 6) v = c.chdsc;
      if (f == 16) v = c.chindex;
      text += std::to_string(v) + (f % 12 == 0 ? "\n" : " ");
    }
  }
  return text + "-1\n";
}

}  // namespace rillview::testing

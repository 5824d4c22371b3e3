#pragma once
// Reads a terrain working directory back the way the viewer does: binary
// rasters at computed byte positions, text by delimited items, free-format
// numbers and fixed character columns. Written from the file layouts alone,
// independently of the generator's writers.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace wd {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> lines(const std::filesystem::path& p) {
  std::vector<std::string> out;
  std::istringstream in(slurp(p));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Delimited items: an item ends at a comma or a line end, leading blanks are
// skipped, a quoted item runs to its closing quote.
inline std::vector<std::string> items(const std::filesystem::path& p) {
  std::vector<std::string> out;
  for (const std::string& line : lines(p)) {
    size_t i = 0;
    do {
      while (i < line.size() && line[i] == ' ') ++i;
      std::string item;
      if (i < line.size() && line[i] == '"') {
        const size_t close = line.find('"', i + 1);
        item = line.substr(i + 1, close - i - 1);
        i = line.find(',', close);
      } else {
        const size_t comma = line.find(',', i);
        item = line.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
        i = comma;
      }
      while (!item.empty() && item.back() == ' ') item.pop_back();
      out.push_back(item);
      if (i != std::string::npos) ++i;
    } while (i != std::string::npos && i <= line.size());
  }
  return out;
}

// Free-format numbers: separated by blanks, commas or line ends.
inline std::vector<double> numbers(const std::string& text) {
  std::string t = text;
  for (char& c : t)
    if (c == ',') c = ' ';
  std::istringstream in(t);
  std::vector<double> out;
  for (double v; in >> v;) out.push_back(v);
  return out;
}

struct Raster {
  int nrows = 0, ncols = 0;
  std::vector<uint32_t> v;  // row order, (row - 1) * ncols + col - 1
  uint32_t at(int row, int col) const { return v[static_cast<size_t>(row - 1) * ncols + col - 1]; }
};

// Binary raster: value of (row, col) at 1-based byte 6 + w((col-1)nrows + row-1).
inline Raster binary_raster(const std::filesystem::path& p, int nrows, int ncols, int w) {
  const std::string b = slurp(p);
  Raster r{nrows, ncols, {}};
  for (int row = 1; row <= nrows; ++row)
    for (int col = 1; col <= ncols; ++col) {
      const size_t pos =
          6 + static_cast<size_t>(w) * ((col - 1) * static_cast<size_t>(nrows) + row - 1);
      uint32_t v = static_cast<uint8_t>(b.at(pos - 1));
      if (w == 4)
        for (int k = 1; k < 4; ++k)
          v |= uint32_t{static_cast<uint8_t>(b.at(pos - 1 + k))} << (8 * k);
      r.v.push_back(v);
    }
  return r;
}

inline Raster text_raster(const std::filesystem::path& p, int nrows, int ncols) {
  Raster r{nrows, ncols, {}};
  for (double v : numbers(slurp(p))) r.v.push_back(static_cast<uint32_t>(v));
  return r;
}

struct NetwRecord {
  double f[25];  // fields 1..24
};
// netw.tab: 27 header lines, then 24 numbers per channel, then -1.
inline std::vector<NetwRecord> netw_tab(const std::filesystem::path& p, bool* terminated) {
  const std::vector<std::string> all = lines(p);
  std::string body;
  for (size_t i = 27; i < all.size(); ++i) body += all[i] + "\n";
  const std::vector<double> n = numbers(body);
  std::vector<NetwRecord> out;
  size_t i = 0;
  *terminated = false;
  while (i < n.size()) {
    if (n[i] == -1) {
      *terminated = i + 1 == n.size();
      break;
    }
    NetwRecord r{};
    for (int f = 1; f <= 24 && i < n.size(); ++f) r.f[f] = n[i++];
    out.push_back(r);
  }
  return out;
}

// A fixed-column field, blanks trimmed; columns 1-based, 8 wide.
inline std::string field(const std::string& line, int first_col) {
  std::string s =
      line.size() >= static_cast<size_t>(first_col) ? line.substr(first_col - 1, 8) : "";
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A CSV table: empty lines and lines starting with # skipped, one header row,
// then rows of fields split at every comma, each row by column name. `ragged`
// counts the rows whose field count is not the header's.
using CsvRow = std::map<std::string, std::string>;
struct CsvTable {
  std::vector<std::string> header;
  std::vector<CsvRow> rows;
  size_t ragged = 0;
};

inline CsvTable csv_table(const std::filesystem::path& p) {
  CsvTable t;
  for (const std::string& line : lines(p)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string x; std::getline(in, x, ',');) f.push_back(x);
    if (t.header.empty()) {
      t.header = f;
      continue;
    }
    t.ragged += f.size() != t.header.size();
    CsvRow r;
    for (size_t k = 0; k < t.header.size() && k < f.size(); ++k) r[t.header[k]] = f[k];
    t.rows.push_back(r);
  }
  return t;
}

}  // namespace wd

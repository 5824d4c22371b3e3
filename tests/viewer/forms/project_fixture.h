#pragma once
// Small working directories written by the form tests: a control file with
// its 88 items, a network table, a grid report and a flow-vector text grid.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

namespace rillview::testing {

inline void writeFile(const QString& path, const std::string& text) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text.data(), text.size());
}

// The sample projects the terrain generator writes into the build tree.
inline const QString kSamples = QString(RILL_BINARY_DIR) + "/examples/terrain/";

// Copies the files of a project into to (created when missing).
inline bool copyProject(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QString& name : QDir(from).entryList(QDir::Files)) {
    if (!QFile::copy(from + "/" + name, to + "/" + name)) return false;
  }
  return true;
}

inline QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A binary raster: 5 header bytes, then the values column by column, `width` bytes each
// little-endian, from row-order values.
inline std::string binaryRaster(int rows, int cols, const std::vector<std::int64_t>& row_order,
                                int width = 4) {
  std::string bytes = "HEAD!";
  for (int c = 0; c < cols; ++c) {
    for (int r = 0; r < rows; ++r) {
      const auto v = static_cast<std::uint64_t>(row_order[static_cast<std::size_t>(r * cols + c)]);
      for (int b = 0; b < width; ++b) bytes.push_back(static_cast<char>((v >> (8 * b)) & 0xff));
    }
  }
  return bytes;
}

struct ProjectSpec {
  std::string rows = "3";
  std::string cols = "4";
  std::string resolution = "30.5";
  int items = 88;               // items written to karvencnt.inp
  bool netw_terminated = true;  // netw.tab ends with its -1 item
  bool flowgraf = true;
  bool flovec = true;
};

// The karvencnt.inp text: one item per line, the counts at items 53 and 61.
inline std::string controlText(const ProjectSpec& s) {
  std::string text;
  for (int i = 1; i <= s.items; ++i) {
    if (i == 53)
      text += s.rows;
    else if (i == 61)
      text += s.cols;
    else if (i == 88)
      text += s.resolution;
    else
      text += "0";
    text += "\r\n";
  }
  return text;
}

// Writes a project into dir (created when missing); flovec.dat holds
// 1 + (row + col) mod 9 at each cell.
inline void writeProject(const QString& dir, const ProjectSpec& s = {}) {
  QDir().mkpath(dir);
  writeFile(dir + "/karvencnt.inp", controlText(s));
  std::string netw;
  for (int i = 0; i < 27; ++i) netw += "network table header line\n";
  netw += "1 1 2 2 3 3 0 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 0\n";
  if (s.netw_terminated) netw += "-1\n";
  writeFile(dir + "/netw.tab", netw);
  if (s.flowgraf) writeFile(dir + "/flowgraf.rpt", "3, 4\n1 1 1 5 5\n");
  if (s.flovec) {
    std::string grid;
    const int rows = std::stoi(s.rows), cols = std::stoi(s.cols);
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= cols; ++c) grid += std::to_string(1 + (r + c) % 9) + " ";
      grid += "\n";
    }
    writeFile(dir + "/flovec.dat", grid);
  }
}

}  // namespace rillview::testing

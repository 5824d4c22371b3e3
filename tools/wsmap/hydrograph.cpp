#include "hydrograph.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "map_error.h"
#include "output_file.h"
#include "terrain_error.h"

namespace wsmap {
namespace fs = std::filesystem;
namespace {

constexpr double kSecondsPerHour = 3600;

std::string key_text(int32_t key) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d %03d", key / 1000, key % 1000);
  return buf;
}

// A round step for about `ticks` divisions of [0, top].
double tick_step(double top, int ticks) {
  if (!(top > 0)) return 1;
  const double raw = top / ticks;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (raw <= m * mag) return m * mag;
  return 10 * mag;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

}  // namespace

bool is_hydrograph_listing(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char buf[256];
  in.read(buf, sizeof buf);
  const std::streamsize n = in.gcount();
  for (std::streamsize i = 0; i < n; ++i)
    if (!std::isprint(static_cast<unsigned char>(buf[i])) &&
        !std::isspace(static_cast<unsigned char>(buf[i])))
      return false;
  return n > 0;
}

std::vector<Hydrograph> read_hydrographs(const fs::path& listing, const Results& results,
                                         const std::vector<std::pair<std::string, int32_t>>& keys) {
  std::map<int32_t, size_t> position;  // key -> 1-based cell position of the run
  for (const auto& [site, key] : keys) {
    const auto it = std::find(results.keys.begin(), results.keys.end(), key);
    if (it == results.keys.end())
      throw MapError("cell " + key_text(key) + " is not a cell of " + results.path.string());
    position[key] = static_cast<size_t>(it - results.keys.begin()) + 1;
  }
  std::map<size_t, Hydrograph> found;
  for (const auto& [key, pos] : position) found[pos].key = key;
  std::ifstream in(listing, std::ios::binary);
  if (!in) throw MapError(listing.string() + ": cannot be read");
  std::string line;
  bool data = false;
  for (size_t n = 1; std::getline(in, line); ++n) {
    std::istringstream words(line);
    long cell = 0, increment = 0;
    std::string top, bottom;
    double dt = 0;
    const bool parsed = static_cast<bool>(words >> cell >> increment >> top >> bottom >> dt);
    if (!parsed && !data) continue;  // the column headings above the first increment
    data = true;
    if (!parsed || increment < 1)
      throw MapError(listing.string() + " line " + std::to_string(n) +
                     ": not a line of the hydrograph listing (cell, increment, top flow, bottom "
                     "flow, increment duration)");
    if (cell < 1 || static_cast<size_t>(cell) > results.keys.size())
      throw MapError(listing.string() + " line " + std::to_string(n) + ": cell " +
                     std::to_string(cell) + " of the run, but " + results.path.string() + " has " +
                     std::to_string(results.keys.size()) + " cells; the listing is of another run");
    const auto it = found.find(static_cast<size_t>(cell));
    if (it == found.end()) continue;
    char* end = nullptr;
    std::strtod(bottom.c_str(), &end);
    if (*end != '\0')
      throw MapError(listing.string() + " line " + std::to_string(n) + ": '" + bottom +
                     "' is not a flow");
    it->second.time_h.push_back((increment - 0.5) * dt / kSecondsPerHour);
    it->second.flow_cfs.push_back(bottom);
  }
  std::vector<Hydrograph> out;
  for (const auto& [site, key] : keys) {
    Hydrograph h = found.at(position.at(key));
    if (h.time_h.empty())
      throw MapError(listing.string() + ": no increments for cell " + key_text(key) + " of " +
                     results.path.string() + " (a cell without runoff has no hydrograph)");
    h.site = site;
    out.push_back(std::move(h));
  }
  return out;
}

void write_hydrograph_csv(const fs::path& path, const std::vector<Hydrograph>& hs) {
  try {
    terrain::OutputFile out(path);
    out.write("site,cell,division,time_h,flow_cfs\n");
    for (const Hydrograph& h : hs)
      for (size_t i = 0; i < h.time_h.size(); ++i)
        out.printf("%s,%d,%03d,%.4f,%s\n", h.site.c_str(), h.key / 1000, h.key % 1000, h.time_h[i],
                   h.flow_cfs[i].c_str());
    out.close();
  } catch (const terrain::TerrainError& e) {
    throw MapError(e.what());
  }
}

void write_hydrograph_svg(const fs::path& path, const std::vector<Hydrograph>& hs,
                          const std::string& title) {
  constexpr int kW = 720, kH = 420, kLeft = 70, kRight = 160, kTop = 40, kBottom = 50;
  constexpr const char* kColours[] = {"#1f4e9c", "#c0392b", "#27864a", "#8e44ad", "#d35400"};
  double t_max = 0, q_max = 0;
  for (const Hydrograph& h : hs)
    for (size_t i = 0; i < h.time_h.size(); ++i) {
      t_max = std::max(t_max, h.time_h[i]);
      q_max = std::max(q_max, std::strtod(h.flow_cfs[i].c_str(), nullptr));
    }
  const double t_step = tick_step(t_max, 8), q_step = tick_step(q_max, 6);
  const double t_top = std::max(t_step, std::ceil(t_max / t_step) * t_step);
  const double q_top = std::max(q_step, std::ceil(q_max / q_step) * q_step);
  const double pw = kW - kLeft - kRight, ph = kH - kTop - kBottom;
  auto x = [&](double t) { return kLeft + pw * t / t_top; };
  auto y = [&](double q) { return kTop + ph * (1 - q / q_top); };
  try {
    terrain::OutputFile out(path);
    out.printf(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
        "font-family=\"sans-serif\" font-size=\"12\">\n"
        "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
        kW, kH);
    out.printf("<text x=\"%d\" y=\"22\" font-size=\"14\">%s</text>\n", kLeft,
               escaped(title).c_str());
    for (double t = 0; t <= t_top + t_step / 2; t += t_step)
      out.printf(
          "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#ddd\"/>"
          "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n",
          x(t), kTop, x(t), kH - kBottom, x(t), kH - kBottom + 16, number(t).c_str());
    for (double q = 0; q <= q_top + q_step / 2; q += q_step)
      out.printf(
          "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#ddd\"/>"
          "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n",
          kLeft, y(q), kW - kRight, y(q), kLeft - 6, y(q) + 4, number(q).c_str());
    out.printf(
        "<rect x=\"%d\" y=\"%d\" width=\"%.0f\" height=\"%.0f\" fill=\"none\" stroke=\"black\"/>\n",
        kLeft, kTop, pw, ph);
    out.printf("<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">Time (h)</text>\n", kLeft + pw / 2,
               kH - 12);
    out.printf(
        "<text transform=\"translate(18 %.1f) rotate(-90)\" text-anchor=\"middle\">Flow "
        "(cfs)</text>\n",
        kTop + ph / 2);
    for (size_t s = 0; s < hs.size(); ++s) {
      const Hydrograph& h = hs[s];
      const char* colour = kColours[s % std::size(kColours)];
      // The hydrograph rises from nothing at the start of the storm.
      std::string points = number(x(0)) + "," + number(y(0));
      for (size_t i = 0; i < h.time_h.size(); ++i)
        points += " " + number(x(h.time_h[i])) + "," +
                  number(y(std::strtod(h.flow_cfs[i].c_str(), nullptr)));
      out.printf("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"2\" points=\"%s\"/>\n",
                 colour, points.c_str());
      const int ly = kTop + 10 + 18 * static_cast<int>(s);
      out.printf(
          "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"%s\" stroke-width=\"2\"/>"
          "<text x=\"%d\" y=\"%d\">%s %s</text>\n",
          kW - kRight + 12, ly, kW - kRight + 36, ly, colour, kW - kRight + 42, ly + 4,
          h.site == "outlet" ? "outlet, cell" : "cell", key_text(h.key).c_str());
    }
    out.write("</svg>\n");
    out.close();
  } catch (const terrain::TerrainError& e) {
    throw MapError(e.what());
  }
}

}  // namespace wsmap

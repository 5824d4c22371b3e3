// wsmap: lays the results of a stormcalc run back on the terrain project it
// was prepared from, as tables, rasters and polygons for a GIS or a script.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "map_run.h"

namespace {

constexpr const char* kUsage =
    "usage: wsmap PROJECT_DIR RESULTS.nps --out DIR [--cells MAP] [--cell N[:DIV]]...\n"
    "  PROJECT_DIR   the terrain project the watershed file was prepared from\n"
    "  RESULTS.nps   the results file of stormcalc\n"
    "  --out DIR     folder for cells.csv, outlet.csv, results.tif, cells.gpkg and, when\n"
    "                the run wrote its hydrograph listing (h switch), hydrograph.csv\n"
    "                and hydrograph.svg\n"
    "  --cells MAP   the map of model cells wsprep wrote (default: RESULTS.cells.tif)\n"
    "  --cell N      also the hydrograph leaving cell N (its first piece), or N:DIV\n";

[[noreturn]] void usage_error(const std::string& what) {
  std::fprintf(stderr, "wsmap: %s\n%s", what.c_str(), kUsage);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  wsmap::Options o;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage_error(flag + " needs a value");
      return argv[++i];
    };
    if (flag == "--help" || flag == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (flag == "--out") {
      o.out = value();
    } else if (flag == "--cells") {
      o.cells = value();
    } else if (flag == "--cell") {
      o.hydrograph_cells.push_back(value());
    } else if (!flag.empty() && flag[0] == '-') {
      usage_error("unknown option " + flag);
    } else {
      positional.push_back(flag);
    }
  }
  if (positional.size() != 2) usage_error("give the project folder and the results file");
  if (o.out.empty()) usage_error("no --out folder");
  o.project = positional[0];
  o.results = positional[1];
  try {
    const wsmap::Summary s = wsmap::map_results(o);
    std::printf("wsmap: %zu model cells on %zu rasters\n", s.model_cells, s.mapped_rasters);
    for (const auto& p : s.written) std::printf("wsmap: wrote %s\n", p.c_str());
    if (!s.note.empty()) std::printf("wsmap: %s\n", s.note.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wsmap: %s\n", e.what());
    return 1;
  }
  return 0;
}

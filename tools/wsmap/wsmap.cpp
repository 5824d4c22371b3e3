// wsmap: lays the results of a stormcalc run back on the terrain project it
// was prepared from, as tables, rasters and polygons for a GIS or a script.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "command_line.h"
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

wsmap::Options parse_command_line(int argc, char** argv) {
  wsmap::Options o;
  tools::CommandLine cli("wsmap", kUsage, 2);
  std::vector<std::string> positional;
  std::string out, cells;
  cli.positionals("inputs", positional);  // PROJECT_DIR and RESULTS.nps
  cli.text("--out", out);
  cli.text("--cells", cells);
  cli.texts("--cell", o.hydrograph_cells);
  cli.parse(argc, argv);
  if (positional.size() != 2) cli.usage_error("give the project folder and the results file");
  if (out.empty()) cli.usage_error("no --out folder");
  o.project = positional[0];
  o.results = positional[1];
  o.out = out;
  o.cells = cells;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const wsmap::Options o = parse_command_line(argc, argv);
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

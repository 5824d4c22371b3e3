#pragma once
// The hydrograph listing the engine writes with its h switch (.hyd): per
// routed cell, one line per time increment of the cell's triangular
// hydrograph with the flows at the top and the bottom of the cell, each the
// flow at the middle of its increment. wsmap turns the bottom flows (what
// leaves the cell) of the outlet and of chosen cells into a table and a plot.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "results_file.h"

namespace wsmap {

struct Hydrograph {
  std::string site;  // "outlet" or "cell"
  int32_t key = 0;   // cell x 1000 + subdivision code
  std::vector<double> time_h;
  std::vector<std::string> flow_cfs;  // as listed
};

// True when the file starts like the text listing (the binary record file
// of the same name does not).
bool is_hydrograph_listing(const std::filesystem::path& path);

// The hydrographs leaving the cells `keys` (in that order) from the listing
// of the run of `results`. Throws MapError naming both files when the
// listing names cells the results file does not have, or a key has no lines.
std::vector<Hydrograph> read_hydrographs(const std::filesystem::path& listing,
                                         const Results& results,
                                         const std::vector<std::pair<std::string, int32_t>>& keys);

// hydrograph.csv: site, cell, division, time_h, flow_cfs, one row per increment.
void write_hydrograph_csv(const std::filesystem::path& path, const std::vector<Hydrograph>& h);

// hydrograph.svg: the flows against time, axes labelled with their units.
void write_hydrograph_svg(const std::filesystem::path& path, const std::vector<Hydrograph>& h,
                          const std::string& title);

}  // namespace wsmap

#include "map_run.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <future>

#include "cell_map_file.h"
#include "hydrograph.h"
#include "map_error.h"
#include "map_outputs.h"
#include "output_set.h"
#include "results_file.h"

namespace wsmap {
namespace fs = std::filesystem;
namespace {

// The model cell a --cell value names: "12" is the first piece of cell 12
// (the cell itself when it is whole), "12:100" the piece 100.
int32_t named_cell(const std::string& text, const Results& r) {
  const size_t colon = text.find(':');
  char* end = nullptr;
  const long cell = std::strtol(text.c_str(), &end, 10);
  long division = -1;
  if (colon != std::string::npos && end == text.c_str() + colon)
    division = std::strtol(text.c_str() + colon + 1, &end, 10);
  if (end == text.c_str() || *end != '\0' || cell < 1 || cell >= INT32_MAX / 1000 ||
      (colon != std::string::npos && (division < 0 || division > 999)))
    throw MapError("--cell " + text + ": give a cell number, or a cell and subdivision (12:100)");
  for (int32_t key : r.keys)
    if (key / 1000 == cell && (division < 0 || key % 1000 == division)) return key;
  throw MapError("--cell " + text + ": " + r.path.string() + " has no such cell");
}

}  // namespace

Summary map_results(const Options& o) {
  const fs::path cells = o.cells.empty() ? default_cell_map(o.results) : o.cells;
  const CellMap map = read_cell_map(cells);
  // The outlines need only the map: traced while the results are read.
  auto traced = std::async(std::launch::async, [&] { return trace_cells(map); });
  const Results results = read_results(o.results);
  const std::vector<int32_t> rows = rows_of_rasters(map, results, o.project);

  Summary s;
  s.model_cells = results.rows.size();
  s.mapped_rasters = static_cast<size_t>(
      std::count_if(rows.begin(), rows.end(), [](int32_t k) { return k >= 0; }));

  const fs::path listing = fs::path(o.results).replace_extension(".hyd");
  std::vector<std::pair<std::string, int32_t>> hydrograph_keys;
  std::error_code ec;
  if (!fs::exists(listing, ec)) {
    if (!o.hydrograph_cells.empty())
      throw MapError("--cell needs the hydrograph listing " + listing.string() +
                     "; run stormcalc with the h switch");
    s.note = "no hydrograph: " + listing.string() +
             " is missing (stormcalc writes it with the h switch)";
  } else if (!is_hydrograph_listing(listing)) {
    if (!o.hydrograph_cells.empty())
      throw MapError("--cell: " + listing.string() +
                     " is the binary record file, not the hydrograph listing");
    s.note = "no hydrograph: " + listing.string() + " is the binary record file of the run";
  } else {
    hydrograph_keys = {{"outlet", results.outlet_key}};
    for (const std::string& c : o.hydrograph_cells) {
      const int32_t key = named_cell(c, results);
      if (std::none_of(hydrograph_keys.begin(), hydrograph_keys.end(),
                       [&](const auto& k) { return k.second == key; }))
        hydrograph_keys.emplace_back("cell", key);
    }
  }

  OutputSet out(o.out, {o.project, o.project / "relief.tif", o.project / "cell.out", o.results,
                        cells, listing});
  const fs::path csv = out.add("cells.csv"), outlet = out.add("outlet.csv"),
                 tif = out.add("results.tif"), gpkg = out.add("cells.gpkg");
  std::vector<std::string> names = {"cells.csv", "outlet.csv", "results.tif", "cells.gpkg"};
  fs::path hyd_csv, hyd_svg;
  if (!hydrograph_keys.empty()) {
    hyd_csv = out.add("hydrograph.csv");
    hyd_svg = out.add("hydrograph.svg");
    names.insert(names.end(), {"hydrograph.csv", "hydrograph.svg"});
  }
  // The three kinds of file share nothing but what they read: written side
  // by side, the run takes about as long as the GeoPackage alone. The
  // hydrograph listing, as large as the results, is read meanwhile.
  auto raster = std::async(std::launch::async, [&] { write_results_tif(tif, results, map, rows); });
  auto polygons = std::async(std::launch::async, [&] {
    CellShapes shapes = traced.get();
    write_cells_gpkg(gpkg, results, shapes);
  });
  std::exception_ptr failure;
  try {
    write_cells_csv(csv, results);
    write_outlet_csv(outlet, results);
    if (!hydrograph_keys.empty()) {
      const std::vector<Hydrograph> hydrographs =
          read_hydrographs(listing, results, hydrograph_keys);
      write_hydrograph_csv(hyd_csv, hydrographs);
      write_hydrograph_svg(hyd_svg, hydrographs, "Hydrograph: " + results.watershed);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  for (auto* task : {&raster, &polygons}) {
    try {
      task->get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  out.commit();
  for (const std::string& n : names) s.written.push_back(o.out / n);
  return s;
}

}  // namespace wsmap

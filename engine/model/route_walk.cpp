#include "model/route_walk.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hydrology/increments.h"
#include "model/cellcalc.h"
#include "routing/routing.h"
#include "run/constants.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {

// Cells named in one console warning before the rest are counted.
constexpr std::size_t kNamedCells = 20;
// What follows the cell number on the progress line of each routed cell.
constexpr std::string_view kRoutingProgress = "  ... Executing Routing Loop            \r";

void route_cell(Run& run, int cell, bool from_outlet, CellHydrograph& work) {
  const Trace& t = run.trace;
  if (t.c(22) || t.b(7)) {
    t.print(".");
    if (t.c(22)) t.print("...routing path                 \n");
    if (t.b(7)) {
      const COLLUMN_INFO& c = run.cell(cell);
      t.print("*****************************************************\n");
      t.print("   Routing Cell # %d %d\n", c.col_number, c.cell_division);
      t.print("*****************************************************\n");
    }
    t.print_progress(cell, kRoutingProgress);
  } else {
    // The dot and the progress line in one write when no trace comes between.
    t.print_progress(".  ", cell, kRoutingProgress);
  }
  PREP_ROUTE(run, cell);
  cellcalc(run, cell, from_outlet, work);
}

// "n/ddd" for each cell, the first few in full and the rest counted.
std::string name_cells(const Run& run, const std::vector<int>& cells) {
  std::string text;
  for (std::size_t i = 0; i < cells.size() && i < kNamedCells; ++i) {
    const COLLUMN_INFO& c = run.cell(cells[i]);
    text += format_text(" %d/%.3d", c.col_number, c.cell_division);
  }
  if (cells.size() > kNamedCells) {
    text += format_text(" and %zu more", cells.size() - kNamedCells);
  }
  return text;
}

}  // namespace

void route_tree(Run& run, int top, bool from_outlet, std::vector<char>& routed) {
  // Each frame is a cell and the index of the next source cell to descend
  // into; a cell is worked when its last source is done.
  std::vector<std::pair<int, std::size_t>> stack;
  if (routed[static_cast<std::size_t>(top)]) return;
  routed[static_cast<std::size_t>(top)] = 1;
  stack.emplace_back(top, 0);
  const bool c22 = run.trace.c(22);
  CellHydrograph work;
  while (!stack.empty()) {
    auto& [cell, next] = stack.back();
    const std::vector<SOURCE_CELL>& sources = run.cell(cell).source_cells;
    if (next < sources.size()) {
      const int s = sources[next++].position;
      // A source already worked (a loop of receiving cells) is not worked twice.
      if (routed[static_cast<std::size_t>(s)]) continue;
      if (c22) run.trace.print("-->%d", s);
      routed[static_cast<std::size_t>(s)] = 1;
      stack.emplace_back(s, 0);
      continue;
    }
    const int done = cell;
    stack.pop_back();
    route_cell(run, done, from_outlet, work);
  }
}

void ROUTING(Run& run, int outlet) {
  const Trace& t = run.trace;
  if (t.c(23)) {
    t.print("ROUTING routine: \n");
    t.print("   Input:  %d...outlet_column\n", outlet);
    t.print("   Output: none\n");
  }
  const float rf = run.watershed.rising_fraction;
  if (!(rf > 0) || !std::isfinite(rf)) {
    stop_with_message(
        run,
        format_text("\nError: the peak rate factor of the triangular "
                    "hydrograph gives a rising fraction of %g; it must be "
                    "above 0\n",
                    static_cast<double>(rf)),
        0, "ROUTING",
        format_text("INPUT:  Peak factor value:         %f \n"
                    "OUTPUT: Rising fraction:           %f \n",
                    static_cast<double>(run.watershed.peak_factor_value), static_cast<double>(rf)));
  }
  const int n = run.num_cells;
  std::vector<char> routed(static_cast<std::size_t>(n) + 2, 0);
  if (t.c(22)) t.print("RECURSIVE routine: column...%d", outlet);
  route_tree(run, outlet, true, routed);
  // What leaves the watershed through the outlet, by class and in total.
  run.outlet_sediment[kClassSlots] = 0;
  for (int k = 1; k <= kParticleClasses; ++k) {
    run.outlet_sediment[k] = run.cell(outlet).runoff.sediment_yield[k];
    run.outlet_sediment[kClassSlots] += run.outlet_sediment[k];
  }
  for (const SOURCE_CELL& sink : run.sinkholes) route_tree(run, sink.position, false, routed);

  // The outlet is the last cell draining out; with none, the route started from cell 1.
  if (run.cell(outlet).rec_cell_position <= n) {
    t.print(
        "\nWarning: no cell drains out of the watershed; cell %d/%.3d was routed as its "
        "outlet.\n",
        run.cell(outlet).col_number, run.cell(outlet).cell_division);
  }

  // Only the last cell draining outside is the outlet; the trees of the
  // others are routed like sinkhole trees so that no cell is left half done.
  std::vector<int> also_outside;
  for (int i = 1; i <= n; ++i) {
    if (i != outlet && run.cell(i).rec_cell_position > n) also_outside.push_back(i);
  }
  if (!also_outside.empty()) {
    t.print(
        "\nWarning: cells%s also drain outside the watershed; the outlet is cell %d/%.3d. "
        "Their trees are routed after the sinkhole trees.\n",
        name_cells(run, also_outside).c_str(), run.cell(outlet).col_number,
        run.cell(outlet).cell_division);
    for (int i : also_outside) route_tree(run, i, false, routed);
  }
  std::vector<int> unreached;
  for (int i = 1; i <= n; ++i) {
    if (!routed[static_cast<std::size_t>(i)]) unreached.push_back(i);
  }
  if (!unreached.empty()) {
    t.print("\nWarning: cells%s drain into a loop of receiving cells and are not routed.\n",
            name_cells(run, unreached).c_str());
  }
}

}  // namespace stormcalc

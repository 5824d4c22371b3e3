#include "routing/routing.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hydrology/cellcalc.h"
#include "hydrology/increments.h"
#include "run/constants.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {

// Extra length across a cell without a channel, per side of the cell, and
// the channel length given to a headwater cell without one.
constexpr double kExtraLengthPerSide = 1.25;
constexpr double kHeadwaterLengthPerSide = 0.625;
constexpr double kPartsPerMillion = 1.0e6;
// Cells named in one console warning before the rest are counted.
constexpr std::size_t kNamedCells = 20;
// What follows the cell number on the progress line of each routed cell.
constexpr std::string_view kRoutingProgress = "  ... Executing Routing Loop            \r";

double side_of(double acres) {
  return std::sqrt(acres * kSqFtPerAcre);
}

bool odd(int code) {
  return code % 2 != 0;
}

// Largest values over the source cells (each starts at 0).
struct SourceMaxima {
  float time_concentration = 0;
  float path_length = 0;
  float duration = 0;
  float flow_depth = 0;
  float drainage_area = 0;
};

void gather_sources(Run& run, COLLUMN_INFO& c) {
  ROUTING_INFO& r = c.routing;
  RUNOFF_INFO& ro = c.runoff;
  for (const SOURCE_CELL& src : c.source_cells) {
    const COLLUMN_INFO& s = run.cell(src.position);
    const ROUTING_INFO& sr = s.routing;
    r.drainage_area += sr.drainage_area;
    r.cn_area += sr.cn_area;
    r.volume_in += sr.volume_out;
    r.peak_in += sr.peak_out;
    r.point_flow += sr.point_flow;
    r.point_volume += sr.point_volume;
    ro.soluble_n += s.runoff.soluble_n;
    ro.soluble_p += s.runoff.soluble_p;
    ro.soluble_cod += s.runoff.soluble_cod;
    ro.attached_n += s.runoff.attached_n;
    ro.attached_p += s.runoff.attached_p;
    c.pesticide.soluble_pest += s.pesticide.soluble_pest;
    c.pesticide.sediment_pest += s.pesticide.sediment_pest;
    for (int k = 1; k <= kParticleClasses; ++k) {
      ro.sediment_in[k] = static_cast<float>(
          ro.sediment_in[k] + static_cast<double>(s.runoff.sediment_yield[k]) * kPoundsPerTon);
    }
  }
}

// What arrives from the source cells, as the chemical table shows it (the
// cell's own values are already in its records, so the sources are summed
// apart).
void enter_arriving_chemicals(Run& run, int cell) {
  ChemicalTableColumn* t = run.verification.chemical_column(run.trace.a(3), cell);
  if (t == nullptr) return;
  const COLLUMN_INFO& c = run.cell(cell);
  double n = 0, n_attached = 0, p = 0, p_attached = 0, cod = 0, water = 0;
  for (const SOURCE_CELL& src : c.source_cells) {
    const COLLUMN_INFO& s = run.cell(src.position);
    n += s.runoff.soluble_n;
    n_attached += s.runoff.attached_n;
    p += s.runoff.soluble_p;
    p_attached += s.runoff.attached_p;
    cod += s.runoff.soluble_cod;
    water += s.routing.volume_out * kWaterLbPerCuFt;
  }
  t->nitrogen.dissolved_in = static_cast<float>(n);
  t->nitrogen.attached_in = static_cast<float>(n_attached);
  t->phosphorus.dissolved_in = static_cast<float>(p);
  t->phosphorus.attached_in = static_cast<float>(p_attached);
  t->cod.in_pounds = static_cast<float>(cod);
  // COD in parts per million of the water arriving.
  t->cod.in_ppm = water > 0 ? static_cast<float>(cod / water * kPartsPerMillion) : 0.0f;
}

void prepare_from_sources(Run& run, int cell) {
  COLLUMN_INFO& c = run.cell(cell);
  CHANNEL_INFO& ch = c.channel;
  ROUTING_INFO& r = c.routing;
  const bool geomorphic = run.watershed.geomorphic_channels == 1;
  const double a = c.cell_area;
  if (WaterTableColumn* w = run.verification.water_column(run.trace.a(1), cell)) {
    w->next_routing_cell = run.cell(c.source_cells.front().position).col_number;
  }

  // The longest source: the largest flow length plus the length its water
  // still has to cross in a cell without a channel. Ties keep the earlier.
  int longest = c.source_cells.front().position;
  double longest_extra = 0;
  for (const SOURCE_CELL& src : c.source_cells) {
    const double extra = ch.chan_length == 0 ? side_of(a) * kExtraLengthPerSide *
                                                   direction_factor(run, src.position, cell)
                                             : 0.0;
    if (run.cell(src.position).routing.flow_length + extra >
        run.cell(longest).routing.flow_length + longest_extra) {
      longest = src.position;
      longest_extra = extra;
    }
  }
  enter_arriving_chemicals(run, cell);
  gather_sources(run, c);
  if (ch.chan_length == 0) ch.chan_length = static_cast<float>(longest_extra);

  const COLLUMN_INFO& l = run.cell(longest);
  const double area_with_cell = static_cast<double>(r.drainage_area) + a;
  if (geomorphic) {
    r.flow_length = static_cast<float>(ch.length_coeff * std::pow(area_with_cell, ch.length_exp));
  } else {
    r.flow_length = l.routing.flow_length + ch.chan_length;
  }
  r.flow_length_d = r.flow_length;

  SourceMaxima m;
  for (const SOURCE_CELL& src : c.source_cells) {
    const COLLUMN_INFO& s = run.cell(src.position);
    m.time_concentration = std::max(m.time_concentration, s.runoff.upstream_time_concentration);
    m.path_length = std::max(m.path_length, s.channel.path_length);
    m.duration = std::max(m.duration, s.channel.duration);
    m.flow_depth = std::max(m.flow_depth, s.channel.flow_depth);
    m.drainage_area = std::max(m.drainage_area, s.routing.drainage_area);
  }
  if (geomorphic) {
    ch.chan_depth = static_cast<float>(ch.depth_coeff * std::pow(area_with_cell, ch.depth_exp));
    ch.chan_width = static_cast<float>(ch.width_coeff * std::pow(area_with_cell, ch.width_exp));
  }
  c.runoff.upstream_time_concentration = m.time_concentration;
  ch.upstream_duration = m.duration;
  ch.flow_depth = ch.default_depth_flag == 1.0f ? m.flow_depth : ch.chan_depth;
  if (geomorphic) {
    ch.chan_length = static_cast<float>(
        r.flow_length -
        ch.length_coeff * std::pow(static_cast<double>(m.drainage_area), ch.length_exp));
    ch.segment_length = static_cast<float>(
        ch.length_coeff * std::pow(area_with_cell, ch.length_exp) - m.path_length);
    ch.path_length = ch.segment_length + m.path_length;
  } else {
    ch.segment_length = ch.chan_length;
  }
  r.slope_length_sum = ch.chan_length * ch.chan_slope + l.routing.slope_length_sum;
  r.side_slope_sum =
      static_cast<double>(ch.chan_length) * ch.chan_side_slope + l.routing.side_slope_sum;
  r.mannings_sum = static_cast<double>(ch.chan_length) * ch.chan_mannings + l.routing.mannings_sum;
  c.runoff.time_sheet = l.runoff.time_sheet;
  c.runoff.time_shallow = l.runoff.time_shallow;
}

void prepare_headwater(Run& run, int cell) {
  COLLUMN_INFO& c = run.cell(cell);
  CHANNEL_INFO& ch = c.channel;
  ROUTING_INFO& r = c.routing;
  const bool geomorphic = run.watershed.geomorphic_channels == 1;
  const double a = c.cell_area;
  if (geomorphic) ch.chan_length = 0;
  if (ch.chan_length == 0) {
    ch.chan_length = static_cast<float>(geomorphic ? ch.length_coeff * std::pow(a, ch.length_exp)
                                                   : side_of(a) * kHeadwaterLengthPerSide);
  }
  ch.path_length = ch.chan_length;
  ch.upstream_duration = 0;
  ch.flow_depth = ch.chan_depth;
  ch.segment_length = ch.chan_length;
  r.flow_length = ch.chan_length;
  r.flow_length_d = ch.chan_length;
  r.slope_length_sum = ch.chan_length * ch.chan_slope;
  r.side_slope_sum = static_cast<double>(ch.chan_length) * ch.chan_side_slope;
  r.mannings_sum = static_cast<double>(ch.chan_length) * ch.chan_mannings;
}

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

double direction_factor(const Run& run, int source, int cell) {
  const int own = run.cell(cell).flow_direction;
  const int d = std::abs(run.cell(source).flow_direction - own);
  const double diagonal = 1.0 / std::cos(std::numbers::pi / 4.0);
  switch (d) {
    case 0:
      return odd(own) ? 1.0 : diagonal;
    case 1:
    case 7:
      return 1.0 / std::cos(std::atan(0.5));
    case 2:
    case 6:
      return odd(own) ? std::cos(std::numbers::pi / 4.0) : diagonal;
    case 3:
    case 5:
      return std::cos(std::numbers::pi / 4.0);
    default:
      return 0.0;
  }
}

void PREP_ROUTE(Run& run, int cell) {
  COLLUMN_INFO& c = run.cell(cell);
  if (!c.source_cells.empty()) {
    prepare_from_sources(run, cell);
  } else {
    prepare_headwater(run, cell);
  }
  c.routing.drainage_area += c.cell_area;
  c.routing.cn_area += static_cast<double>(c.management.curve_number) * c.cell_area;
  if (ChemicalTableColumn* t = run.verification.chemical_column(run.trace.a(3), cell)) {
    t->pesticide.dissolved_in = c.pesticide.soluble_pest;
    t->pesticide.attached_in = c.pesticide.sediment_pest;
  }
  c.pesticide.soluble_pest += c.pesticide.soluble_pesticide;
  c.pesticide.sediment_pest += c.pesticide.attached_pesticide;
  if (run.trace.c(20)) {
    run.trace.print("PREP_ROUTE routine:                \n");
    run.trace.print("   Input:  %d...col_number\n", cell);
    run.trace.print("   Output: %f...drainage_area   %f...cn_area\n",
                    static_cast<double>(c.routing.drainage_area), c.routing.cn_area);
    run.trace.print("           %f...soluble_pest    %f...sediment_pest\n",
                    static_cast<double>(c.pesticide.soluble_pest),
                    static_cast<double>(c.pesticide.sediment_pest));
  }
}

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

/*
 * Prepares a cell for routing: PREP_ROUTE combines what its source cells deliver, or starts a new
 * flow path when it has none, and then adds the cell's own area and pesticide. Flows, areas and
 * loads are summed over the sources, whereas path properties come from the longest source or from
 * separate maxima. Results are written into the cell's record and read again when the cell is
 * itself a source, so sources must be prepared and routed first. The totals are added to what the
 * record already holds, so a repeated call without a reset counts them twice.
 */
#include "routing/routing.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "run/constants.h"
#include "run/run.h"

namespace stormcalc {

namespace {

// Extra length across a cell without a channel, per side of the cell, and
// the channel length given to a headwater cell without one.
constexpr double kExtraLengthPerSide = 1.25;
// Half of the factor above, as the flow starts within the cell. A 10-acre cell has a side of 660
// ft, giving a headwater length of 412.5 ft.
constexpr double kHeadwaterLengthPerSide = 0.625;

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

// The runoff and pesticide sums are added on top of the cell's own values already in these fields.
// Flow length is left out because parallel branches do not lengthen each other;
// prepare_from_sources takes it from the longest source.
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
    // Classes count from 1, and entry 0 is left alone. Yields are in tons and the incoming
    // sediment in pounds, hence the conversion.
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
    // Water is summed by weight so that pounds over pounds gives parts per million: 5 lb of COD in
    // 50,000 lb of water is 100 ppm. Without any water the ratio is set to 0 instead of dividing
    // by zero.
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

// Needs at least one source cell, since the first one seeds the search for the longest; PREP_ROUTE
// checks this.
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
  // Starting at 0 lets the first source win against itself and so record its own extra: with flow
  // length 1000 and extra 825, 1825 > 1000 sets longest_extra to 825. A second source with 1200 +
  // 600 = 1800 then loses.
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
  // Filled in only after the loop, because a zero length is what tells the loop to compute the
  // extras.
  if (ch.chan_length == 0) ch.chan_length = static_cast<float>(longest_extra);

  const COLLUMN_INFO& l = run.cell(longest);
  // drainage_area holds the sources' areas but not yet this cell's, which PREP_ROUTE adds
  // afterwards. Sources of 40 and 60 acres and a cell of 10 give 110; adding the cell's area
  // earlier would count it twice here.
  const double area_with_cell = static_cast<double>(r.drainage_area) + a;
  if (geomorphic) {
    r.flow_length = static_cast<float>(ch.length_coeff * std::pow(area_with_cell, ch.length_exp));
  } else {
    r.flow_length = l.routing.flow_length + ch.chan_length;
  }
  r.flow_length_d = r.flow_length;

  // Each maximum is taken on its own, so the values may come from different sources, and none need
  // belong to the longest one.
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
  // Must follow the geomorphic step above, which may have just replaced chan_depth.
  ch.flow_depth = ch.default_depth_flag == 1.0f ? m.flow_depth : ch.chan_depth;
  if (geomorphic) {
    // The channel is the growth in flow length from the largest single source's area to the area
    // including this cell. With coefficient 100, exponent 0.5 and areas 64 and 100, that is 1000 -
    // 800 = 200. The segment length instead subtracts the longest source path from the same total.
    ch.chan_length = static_cast<float>(
        r.flow_length -
        ch.length_coeff * std::pow(static_cast<double>(m.drainage_area), ch.length_exp));
    ch.segment_length = static_cast<float>(
        ch.length_coeff * std::pow(area_with_cell, ch.length_exp) - m.path_length);
    ch.path_length = ch.segment_length + m.path_length;
  } else {
    ch.segment_length = ch.chan_length;
  }
  // Length-weighted sums along the longest path only, not over all sources. They need the final
  // chan_length, so they come after the geomorphic branch.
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
  // Clearing a given length forces the power law below; without geomorphic channels a given length
  // is kept.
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

}  // namespace

// Multiplier on the cell side for the path from a source through the cell, chosen by the
// difference of the two direction codes. Codes wrap round, so 8 and 1 differ by 7 and are treated
// like neighbours 1 and 2. The same direction gives 1.0 for odd codes and about 1.414 for even
// ones; on a 660 ft side the extra length is then 825 ft or about 1167 ft.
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
    // Reached by opposite directions, a difference of 4, which add no length.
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
  // Stays after the preparation, which expects the area without this cell. The curve number is
  // weighted by area: 75 on 10 acres adds 750 to cn_area.
  c.routing.drainage_area += c.cell_area;
  c.routing.cn_area += static_cast<double>(c.management.curve_number) * c.cell_area;
  // Taken before the cell's own pesticide is added below, so the table shows only what the record
  // held on arrival.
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

}  // namespace stormcalc

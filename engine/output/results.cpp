#include "output/results.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/ordered_ring.h"
#include "output/text_buffer.h"
#include "run/constants.h"
#include "run/particle_classes.h"
#include "run/receiving_cell.h"
#include "run/run.h"
#include "run/worker_group.h"

namespace stormcalc {

namespace {

// Roughness read as 0.013 marks a cell whose leaving sediment is held to
// what it has available. Compared in the field's own single precision: the
// value as read.
constexpr float kCappedYieldMannings = 0.013f;
// Deposition percentages smaller than this are shown as none.
constexpr double kLeastDeposition = 0.5;

// `value` per unit of `area`; 0 for an area of 0 or less.
double per_area(double value, double area) {
  return area > 0 ? value / area : 0;
}

// Parts per million of runoff water for each pound per acre of a runoff depth
// `depth` (inches); 0 without runoff.
double concentration_factor(double depth) {
  return depth != 0 ? kPartsPerMillion / (depth * kCuFtPerAcreInch * kWaterLbPerCuFt) : 0;
}

double cell_sediment_yield(const COLLUMN_INFO& c) {
  double total = 0;
  for (int k = 1; k <= kParticleClasses; ++k) total += c.runoff.sediment_yield[k];
  return total;
}

// Pounds of sediment per pound of water in `cubic_feet` of runoff.
double sediment_concentration(double tons, double cubic_feet) {
  return per_area(tons * kPoundsPerTon, cubic_feet * kWaterLbPerCuFt);
}

// The cell's column of the sediment table: what arrives, what the cell's
// upland gives and what leaves, by class.
void enter_sediment_column(Run& run, int cell, const SoilLossCell& v) {
  SedimentTableColumn* t = run.verification.sediment_column(run.trace.a(2), cell);
  if (t == nullptr) return;
  const ROUTING_INFO& r = run.cell(cell).routing;
  for (int k = 1; k <= kClassTotal; ++k) {
    SedimentClassRows& rows = t->classes[static_cast<std::size_t>(k)];
    rows.upstream_amount = static_cast<float>(v.sediment_in[k]);
    rows.upstream_concentration =
        static_cast<float>(sediment_concentration(v.sediment_in[k], r.volume_in));
    rows.in_cell_sources = static_cast<float>(v.upland[k]);
    rows.downstream_amount = static_cast<float>(v.yield[k]);
    rows.downstream_concentration =
        static_cast<float>(sediment_concentration(v.yield[k], r.volume_out));
  }
}

// The cell's column of the chemical table: what the cell makes and what
// leaves it (the arriving values are entered during routing).
void enter_nutrient_column(Run& run, int cell, const NutrientCell& v) {
  ChemicalTableColumn* t = run.verification.chemical_column(run.trace.a(3), cell);
  if (t == nullptr) return;
  const COLLUMN_INFO& c = run.cell(cell);
  const RUNOFF_INFO& r = c.runoff;
  const double a = c.cell_area;
  auto fill = [](NutrientRows& rows, double dissolved_local, double attached_local,
                 double dissolved_out, double attached_out) {
    rows.dissolved_local = static_cast<float>(dissolved_local);
    rows.attached_local = static_cast<float>(attached_local);
    rows.total_local = static_cast<float>(dissolved_local + attached_local);
    rows.dissolved_out = static_cast<float>(dissolved_out);
    rows.attached_out = static_cast<float>(attached_out);
    rows.total_out = static_cast<float>(dissolved_out + attached_out);
  };
  fill(t->nitrogen, r.N_runoff * a, r.tot_N_within_cell, r.soluble_n, r.attached_n);
  fill(t->phosphorus, r.P_runoff * a, r.tot_P_within_cell, r.soluble_p, r.attached_p);
  // COD made in the cell, in the cell's own runoff; what leaves, in the
  // cell's outflow.
  t->cod.local_pounds = static_cast<float>(r.COD_runoff * a);
  t->cod.local_ppm = static_cast<float>(r.COD_runoff * concentration_factor(r.runoff));
  t->cod.out_pounds = r.soluble_cod;
  t->cod.out_ppm = static_cast<float>(v.cod_concentration);
}

void write_feedlot(Run& run, TextBuffer& out) {
  out.write<"FEEDLOT\n">();
  for (int i = 1; i <= run.num_cells; ++i) {
    const COLLUMN_INFO& c = run.cell(i);
    for (const FEEDLOT_INFO& f : c.feedlots) {
      run.trace.print_progress(i, " ... Feedlot Output Being Created          \r");
      out.write<"%d %.3d %.3f %.3f %.3f %.3f %.3f %.3f %d\n">(
          c.col_number, c.cell_division, f.out_n_conc, f.out_p_conc, f.out_cod_conc, f.n_mass,
          f.p_mass, f.cod_mass, f.rating);
      if (c.feedlot_totals) {
        const FEEDLOT_TOTALS& t = *c.feedlot_totals;
        out.write<"TOTL %.2f %.2f %.2f\n">(t.n_total, t.p_total, t.cod_total);
      }
    }
  }
  out.write<"****\n">();
}

void write_initial(Run& run, const OutletValues& o, TextBuffer& out) {
  out.write<"INITIAL\n">();
  run.trace.print("     ... Initial Output Being Created                \r");
  out.write<"%s">(run.watershed.watershed_id);
  const COLLUMN_INFO& c = run.cell(run.outlet_cell);
  const RUNOFF_INFO& r = c.runoff;
  const double a = o.drainage_area;
  const double cf = o.concentration_factor;
  out.write<"%.2f %.2f %.2f %.2f %d %.3d %.2f %.2f %.2f\n">(
      a, run.watershed.base_cell_area, run.watershed.storm_rainfall, run.watershed.storm_ei,
      c.col_number, c.cell_division, o.runoff_depth, c.routing.peak_out,
      run.outlet_sediment[kClassTotal]);
  out.write<"%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f\n">(
      per_area(r.attached_n, a), per_area(r.soluble_n, a), per_area(r.soluble_n, a) * cf,
      per_area(r.attached_p, a), per_area(r.soluble_p, a), per_area(r.soluble_p, a) * cf,
      per_area(r.soluble_cod, a), per_area(r.soluble_cod, a) * cf);
  out.write<"****\n">();
}

void write_sediment(Run& run, const OutletValues& o, TextBuffer& out) {
  out.write<"SEDIMENT\n">();
  const double a = o.drainage_area;
  const double total_yield = run.outlet_sediment[kClassTotal];
  // The routing adds upland erosion class by class only; the total is their
  // sum (a table total left at 0 would send every enrichment ratio to 0 and
  // the total delivery ratio past 100).
  double total_upland = 0;
  for (int k = 1; k <= kParticleClasses; ++k) total_upland += run.watershed_upland_erosion[k];
  for (int k = 1; k <= kClassTotal; ++k) {
    run.trace.print("   %d ... Sediment Output Being Created            \r", k);
    const double upland = k == kClassTotal ? total_upland : run.watershed_upland_erosion[k];
    const double gully = run.watershed_gully_erosion[k];
    const double yield = run.outlet_sediment[k];
    const double eroded = upland + gully;
    const double delivery = eroded != 0 ? yield / eroded * kPercent : 0;
    const double fraction = total_yield != 0 ? yield / total_yield : 0;
    const double enrichment =
        upland != 0 && total_upland != 0 ? fraction / (upland / total_upland) : 0;
    const double concentration = per_area(o.concentration_factor * yield * kPoundsPerTon, a);
    out.write<"%7.2f %7.2f %3d %3d %7.2f %7.2f %7.2f\n">(per_area(upland, a), per_area(gully, a),
                                                         rnd(delivery), rnd(enrichment),
                                                         concentration, per_area(yield, a), yield);
  }
  out.write<"****\n">();
}

// The text of one chunk of consecutive cells of one per-cell section, for
// each stream. A chunk is formatted on its own, in any order and on any
// thread, and written in cell order.
struct ChunkText {
  TextBuffer results{nullptr};
  TextBuffer gis{nullptr};
  TextBuffer console{nullptr};
  // Pesticide: where the chunk's first listed cell starts in `results`, and
  // the line that heads the listing if no earlier cell was listed.
  std::size_t first_listed = kNotListed;
  std::string listing_head;
  // A cell the run stops at, after the text of the cells before it and the
  // cell's own progress line; 0 for none.
  int stop_cell = 0;

  static constexpr std::size_t kNotListed = static_cast<std::size_t>(-1);

  void clear() {
    results.clear();
    gis.clear();
    console.clear();
    first_listed = kNotListed;
    listing_head.clear();
    stop_cell = 0;
  }
};

// A progress line: `head`, the cell number and `tail`.
void progress(TextBuffer& console, std::string_view head, int cell, std::string_view tail) {
  console.put(head);
  console.put_int(cell);
  console.put(tail);
}

void format_soil_loss(Run& run, int first, int last, bool with_gis, ChunkText& text) {
  TextBuffer& out = text.results;
  TextBuffer& gis = text.gis;
  float yield[kClassTotal + 1];
  for (int i = first; i <= last; ++i) {
    progress(text.console, "  ", i, " ... Soil Loss Output Being Created         \r");
    const COLLUMN_INFO& c = run.cell(i);
    // The stop and its message are left to the calling thread, once the
    // text before them is out.
    if (!valid_soil_type(c.soil.soil_id)) {
      text.stop_cell = i;
      return;
    }
    const SoilLossCell v = soil_loss_values(run, i, yield);
    enter_sediment_column(run, i, v);
    const ROUTING_INFO& r = c.routing;
    out.write<"%2d %.3d %.2f %4.2f %4.2f %.2f %4.2f %.2f %5.1f\n">(
        c.col_number, c.cell_division, r.drainage_area, c.runoff.runoff, v.depth_in, r.peak_in,
        v.depth_out, r.peak_out, v.upstream_share);
    for (int k = 1; k <= kClassTotal; ++k) {
      out.write<"      %4.2f %6.2f %5.2f %6.2f %4d\n">(
          v.erosion_rate[k], v.sediment_in[k], v.upland[k], v.yield[k], rnd(v.deposition[k]));
    }
    if (!with_gis) continue;
    const int t = kClassTotal;
    gis.write<"%d %.3d %d %.2f %.2f %d %.2f %d %.1f %.2f %.2f %.2f %.2f %d\n">(
        c.col_number, c.cell_division, rnd(r.drainage_area),
        per_area(v.volume_generated, c.cell_area), v.depth_in, rnd(r.peak_in), v.depth_out,
        rnd(r.peak_out), v.upstream_share, v.erosion_rate[t], v.sediment_in[t], v.upland[t],
        v.yield[t], rnd(v.deposition[t]));
  }
}

void format_nutrient(Run& run, int first, int last, bool with_gis, ChunkText& text) {
  TextBuffer& out = text.results;
  TextBuffer& gis = text.gis;
  for (int i = first; i <= last; ++i) {
    progress(text.console, "  ", i, " ... Nutrient Output Being Created           \r");
    const COLLUMN_INFO& c = run.cell(i);
    const RUNOFF_INFO& r = c.runoff;
    const NutrientCell v = nutrient_values(run, i);
    enter_nutrient_column(run, i, v);
    out.write<"%2d %.3d %.2f      %5.2f %5.2f    %5.2f %5.2f %6.2f\n">(
        c.col_number, c.cell_division, c.routing.drainage_area, v.n_generated, v.n_attached,
        r.N_runoff, v.n_soluble, v.n_concentration);
    out.write<"        %5.2f %5.2f    %5.2f %5.2f %5.2f         %6.2f %6.2f %6.2f\n">(
        v.p_generated, v.p_attached, r.P_runoff, v.p_soluble, v.p_concentration, r.COD_runoff,
        v.cod_soluble, v.cod_concentration);
    if (!with_gis) continue;
    gis.write<"%d %.3d %d %.2f %.2f %.2f %.2f %d %.2f %.2f %.2f %.2f %d %.2f %.2f %d\n">(
        c.col_number, c.cell_division, rnd(c.routing.drainage_area), v.n_generated, v.n_attached,
        r.N_runoff, v.n_soluble, rnd(v.n_concentration), v.p_generated, v.p_attached, r.P_runoff,
        v.p_soluble, rnd(v.p_concentration), r.COD_runoff, v.cod_soluble, rnd(v.cod_concentration));
  }
}

// Each cell's concentrations use that cell's own runoff and sediment, not
// those of the last cell of the NUTRIENT section. The cell's pesticide
// results become per acre here.
void format_pesticide(Run& run, int first, int last, ChunkText& text) {
  TextBuffer& out = text.results;
  for (int i = first; i <= last; ++i) {
    COLLUMN_INFO& c = run.cell(i);
    PESTICIDE_INFO& p = c.pesticide;
    const double drained = c.routing.drainage_area;
    if (p.soluble_pest > 0) {
      progress(text.console, " ", i, "...Pesticide Output Being Created              \r");
    }
    const NutrientCell own = nutrient_values(run, i);
    const double soluble_conc = per_area(p.soluble_pest * own.concentration_factor, drained);
    const double sediment_conc =
        own.sediment_total > 0 ? p.sediment_pest / (own.sediment_total * kPartsPerMillion) : 0;
    if (ChemicalTableColumn* t = run.verification.chemical_column(run.trace.a(3), i)) {
      // The pesticide values before they become per acre.
      NutrientRows& rows = t->pesticide;
      rows.dissolved_local = p.soluble_pesticide;
      rows.attached_local = p.attached_pesticide;
      rows.total_local = p.soluble_pesticide + p.attached_pesticide;
      rows.dissolved_out = p.soluble_pest;
      rows.attached_out = p.sediment_pest;
      rows.total_out = p.soluble_pest + p.sediment_pest;
    }
    if (c.cell_area > 0) {
      p.soluble_pesticide = static_cast<float>(p.soluble_pesticide / c.cell_area);
      p.attached_pesticide = static_cast<float>(p.attached_pesticide / c.cell_area);
    }
    if (drained > 0) {
      p.soluble_pest = static_cast<float>(p.soluble_pest / drained);
      p.sediment_pest = static_cast<float>(p.sediment_pest / drained);
    }
    if (p.soluble_pest == 0 && p.sediment_pest == 0) continue;
    if (text.first_listed == ChunkText::kNotListed) {
      text.first_listed = out.pending().size();
      TextBuffer head(nullptr);
      head.write<"%d         %s \n">(c.pesticide_indicator,
                                     run.pesticide ? run.pesticide->name.c_str() : "");
      text.listing_head = head.pending();
    }
    out.write<"      %d %.3d %5.2f %5.2f %5.2f %5.2f %5.2f %5.2f\n">(
        c.col_number, c.cell_division, drained, p.soluble_pesticide, p.runoff_concentration,
        p.soluble_share, p.soluble_pest, soluble_conc);
    out.write<"        %5.2f %5.2f %5.2f %5.2f %5.2f">(p.attached_pesticide,
                                                       p.enriched_concentration, p.attached_share,
                                                       p.sediment_pest, sediment_conc);
    out.write<"        %5.2f %5.2f\n">(p.leached_pesticide, p.leached_share);
  }
}

// The chunks of the per-cell sections, formatted side by side and written in
// cell order.
using OrderedChunks = OrderedRing<ChunkText>;

// Cells per chunk: a few megabytes of text, and enough chunks on a large
// watershed to keep every worker busy.
constexpr int kDefaultChunkCells = 2048;
// Formatting threads at most; the writers cannot take text faster than this.
constexpr int kMostWorkers = 8;

void write_to(std::FILE* stream, std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
}

// The units the cell sections are formatted in: SOIL_LOSS, NUTRIENT and
// PESTICIDE one after the other, each split into the same chunks of cells.
struct SectionChunks {
  enum Section { kSoilLoss, kNutrient, kPesticide, kSections };
  int cells = 0;
  int chunk = 0;   // cells per chunk
  int chunks = 0;  // chunks per section

  Section section_of(int unit) const { return static_cast<Section>(unit / chunks); }
  int first_cell(int unit) const { return unit % chunks * chunk + 1; }
  int last_cell(int unit) const { return std::min(cells, first_cell(unit) + chunk - 1); }
  bool opens(int unit) const { return unit % chunks == 0; }
  bool closes(int unit) const { return unit % chunks == chunks - 1; }
};

void format_unit(Run& run, const SectionChunks& units, bool with_gis, int unit, ChunkText& text) {
  const int first = units.first_cell(unit);
  const int last = units.last_cell(unit);
  switch (units.section_of(unit)) {
    case SectionChunks::kSoilLoss:
      format_soil_loss(run, first, last, with_gis, text);
      break;
    case SectionChunks::kNutrient:
      format_nutrient(run, first, last, with_gis, text);
      break;
    default:
      format_pesticide(run, first, last, text);
      break;
  }
}

// The results file's part of each unit: the section's name before its first
// chunk, the pesticide listing's head before its first line, and the close
// after the last chunk (a PESTICIDE section without lines says 0).
class ResultsSectionWriter {
 public:
  ResultsSectionWriter(TextBuffer& out, const SectionChunks& units) : out_(out), units_(units) {}

  void operator()(int unit, const ChunkText& text) {
    const SectionChunks::Section section = units_.section_of(unit);
    if (units_.opens(unit)) {
      out_.put(section == SectionChunks::kSoilLoss   ? "SOIL_LOSS\n"
               : section == SectionChunks::kNutrient ? "NUTRIENT\n"
                                                     : "PESTICIDE\n");
    }
    std::string_view lines = text.results.pending();
    if (!listed_ && text.first_listed != ChunkText::kNotListed) {
      out_.put(lines.substr(0, text.first_listed));
      out_.put(text.listing_head);
      lines.remove_prefix(text.first_listed);
      listed_ = true;
    }
    out_.flush();
    write_to(out_.stream(), lines);
    if (text.stop_cell != 0 || !units_.closes(unit)) return;
    if (section == SectionChunks::kPesticide && !listed_) out_.write<"0\n">();
    out_.write<"****\n">();
  }

 private:
  TextBuffer& out_;
  SectionChunks units_;
  bool listed_ = false;  // a pesticide line was written
};

// The GIS file's part: the SOIL_LOSS and NUTRIENT blocks, each under its head.
void write_gis_unit(std::FILE* gis, const SectionChunks& units, int unit, const ChunkText& text) {
  const SectionChunks::Section section = units.section_of(unit);
  if (section == SectionChunks::kPesticide) return;
  if (units.opens(unit)) {
    write_to(gis, section == SectionChunks::kSoilLoss ? "******* GIS SOIL LOSS OUTPUT *******\n"
                                                      : "******* GIS NUTRIENT OUTPUT *******\n");
  }
  write_to(gis, text.gis.pending());
}

// Formatting threads: none for a single chunk, or when two of the streams
// written side by side are one.
int format_workers(unsigned threads, int chunks, std::FILE* results, std::FILE* gis,
                   std::FILE* console) {
  const bool distinct = gis != console && results != console && (results != gis || gis == nullptr);
  return threads > 1 && distinct && chunks > 1
             ? static_cast<int>(std::min(threads, static_cast<unsigned>(kMostWorkers)))
             : 0;
}

// A cell without class fractions stops the run in the SOIL_LOSS section:
// nothing after its chunk is formatted, so no cell's pesticide values
// change.
int units_to_format(const Run& run, const SectionChunks& units) {
  for (int i = 1; i <= units.cells; ++i) {
    if (!valid_soil_type(run.cell(i).soil.soil_id)) return (i - 1) / units.chunk + 1;
  }
  return SectionChunks::kSections * units.chunks;
}

// The SOIL_LOSS, NUTRIENT and PESTICIDE sections and the two GIS blocks,
// one chunk of cells after the other, on `threads` threads.
void write_cell_sections(Run& run, TextBuffer& out, std::FILE* gis, unsigned threads,
                         int chunk_cells) {
  SectionChunks units;
  units.cells = run.num_cells;
  units.chunk = chunk_cells > 0 ? chunk_cells : kDefaultChunkCells;
  units.chunks = (units.cells + units.chunk - 1) / units.chunk;
  const bool with_gis = gis != nullptr;
  // The chunks' progress lines go to the console stream directly, after
  // whatever the Trace still holds.
  run.trace.flush();
  std::FILE* console = run.trace.out;

  if (units.chunks == 0) {
    // No cells: the sections are empty.
    out.write<"SOIL_LOSS\n****\nNUTRIENT\n****\nPESTICIDE\n0\n****\n">();
    if (with_gis) {
      write_to(gis, "******* GIS SOIL LOSS OUTPUT *******\n******* GIS NUTRIENT OUTPUT *******\n");
    }
    return;
  }
  std::vector<OrderedChunks::Writer> writers;
  if (out.stream() != nullptr) writers.emplace_back(ResultsSectionWriter(out, units));
  if (with_gis) {
    writers.emplace_back(
        [gis, units](int unit, const ChunkText& text) { write_gis_unit(gis, units, unit, text); });
  }
  writers.emplace_back(
      [console](int, const ChunkText& text) { write_to(console, text.console.pending()); });
  auto format = [&run, units, with_gis](int unit, ChunkText& text) {
    format_unit(run, units, with_gis, unit, text);
  };
  const int workers = format_workers(threads, units.chunks, out.stream(), gis, console);
  const int stop_cell =
      OrderedChunks(units_to_format(run, units), workers, format, std::move(writers)).run();
  // Stops with the message of the cell's soil type.
  if (stop_cell != 0) soil_loss_values(run, stop_cell);

  // What the sections leave behind as the sequential pass did: the last
  // cell's yield by class, and as total the sediment leaving it.
  soil_loss_values(run, units.cells);
  run.outlet_sediment[kClassTotal] =
      static_cast<float>(nutrient_values(run, units.cells).sediment_total);
}

}  // namespace

int rnd(double x) {
  if (std::isnan(x)) return 0;
  const double whole = std::floor(x);
  const double rounded = x - whole >= 0.5 ? whole + 1 : whole;
  if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(rounded);
}

OutletValues outlet_values(Run& run) {
  const COLLUMN_INFO& c = run.cell(run.outlet_cell);
  OutletValues o;
  o.drainage_area = c.routing.drainage_area;
  o.runoff_depth = per_area(c.routing.volume_out / kCuFtPerAcreInch, o.drainage_area);
  o.concentration_factor = concentration_factor(o.runoff_depth);
  for (int k = 1; k <= kParticleClasses; ++k) run.outlet_sediment[k] = c.runoff.sediment_yield[k];
  run.outlet_sediment[kClassTotal] = static_cast<float>(cell_sediment_yield(c));
  return o;
}

SoilLossCell soil_loss_values(Run& run, int cell) {
  return soil_loss_values(run, cell, run.outlet_sediment);
}

SoilLossCell soil_loss_values(Run& run, int cell, float* yield) {
  const COLLUMN_INFO& c = run.cell(cell);
  const ROUTING_INFO& r = c.routing;
  const RUNOFF_INFO& ro = c.runoff;
  const double drained = r.drainage_area;
  const double a = c.cell_area;
  SoilLossCell v;

  // Runoff volumes in acre-inches.
  const double volume_in = r.volume_in / kCuFtPerAcreInch;
  v.volume_generated = (r.volume_out - r.volume_in) / kCuFtPerAcreInch;
  v.depth_in = drained > a ? volume_in / (drained - a) : 0;
  if (has_receiving_cell(c)) {
    const double volume_out = r.volume_out / kCuFtPerAcreInch;
    v.depth_out = per_area(volume_out, drained);
    v.upstream_share = volume_out > 0 ? volume_in * kPercent / volume_out : 0;
  }

  double impounded_total = 0;
  for (int k = 1; k <= kParticleClasses; ++k) {
    v.sediment_in[k] = ro.sediment_in[k] / kPoundsPerTon;
    v.sediment_in[kClassTotal] += v.sediment_in[k];
    yield[k] = ro.sediment_yield[k];
    impounded_total += ro.impound_sediment[k];
  }
  yield[kClassTotal] = static_cast<float>(cell_sediment_yield(c));

  // A cell marked by its roughness passes on no more than it has.
  const bool capped = c.channel.chan_mannings == kCappedYieldMannings;
  const double eroded = ro.eroded_sediment;
  const double available_tons = eroded / kPoundsPerTon + v.sediment_in[kClassTotal];
  if (capped && available_tons < yield[kClassTotal]) {
    yield[kClassTotal] = static_cast<float>(available_tons);
  }

  const ClassValues& fraction = class_fractions(run, cell, c.soil.soil_id);
  for (int k = 1; k <= kClassTotal; ++k) {
    const double f = k == kClassTotal ? 1.0 : fraction[static_cast<std::size_t>(k)];
    const double impounded = k == kClassTotal ? impounded_total : ro.impound_sediment[k];
    v.available[k] = per_area(eroded * f * c.area_not_terraced, a) +
                     v.sediment_in[k] * kPoundsPerTon + impounded * kPoundsPerTon;
    v.leaving[k] = yield[k] * kPoundsPerTon;
    if (capped && v.leaving[k] >= v.available[k]) {
      v.leaving[k] = v.available[k];
      yield[k] = static_cast<float>(v.leaving[k] / kPoundsPerTon);
    }
    const double larger = std::max(v.available[k], v.leaving[k]);
    double deposition = larger != 0 ? (v.available[k] - v.leaving[k]) / larger * kPercent : 0;
    if (std::fabs(deposition) < kLeastDeposition) deposition = 0;
    v.deposition[k] = deposition;
    v.upland[k] = eroded * f / kPoundsPerTon;
    v.erosion_rate[k] = per_area(eroded, a * kPoundsPerTon) * f;
    v.yield[k] = yield[k];
  }
  return v;
}

NutrientCell nutrient_values(const Run& run, int cell) {
  const COLLUMN_INFO& c = run.cell(cell);
  const RUNOFF_INFO& r = c.runoff;
  const double drained = c.routing.drainage_area;
  const double a = c.cell_area;
  NutrientCell v;
  v.sediment_total = cell_sediment_yield(c);
  if (has_receiving_cell(c) && drained > 0) {
    const double depth = c.routing.volume_out / kCuFtPerAcreInch / drained;
    if (depth > 0) v.concentration_factor = concentration_factor(depth);
  }
  v.n_generated = per_area(r.tot_N_within_cell, a);
  v.p_generated = per_area(r.tot_P_within_cell, a);
  v.n_attached = per_area(r.attached_n, drained);
  v.p_attached = per_area(r.attached_p, drained);
  v.n_soluble = per_area(r.soluble_n, drained);
  v.p_soluble = per_area(r.soluble_p, drained);
  v.cod_soluble = per_area(r.soluble_cod, drained);
  v.n_concentration = v.n_soluble * v.concentration_factor;
  v.p_concentration = v.p_soluble * v.concentration_factor;
  v.cod_concentration = v.cod_soluble * v.concentration_factor;
  return v;
}

unsigned default_write_threads() {
  return static_cast<unsigned>(default_thread_count(kMostWorkers));
}

void write_results(Run& run, std::FILE* results, std::FILE* gis) {
  write_results(run, results, gis, default_write_threads());
}

void write_results(Run& run, std::FILE* results, std::FILE* gis, unsigned threads) {
  write_results(run, results, gis, threads, 0);
}

void write_results(Run& run, std::FILE* results, std::FILE* gis, unsigned threads,
                   int chunk_cells) {
  const OutletValues outlet = outlet_values(run);
  TextBuffer out(results);
  write_feedlot(run, out);
  write_initial(run, outlet, out);
  write_sediment(run, outlet, out);
  write_cell_sections(run, out, gis, threads, chunk_cells);
}

}  // namespace stormcalc

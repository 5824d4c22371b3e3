#include "input/watershed_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "input/line_scan.h"
#include "run/output_names.h"
#include "run/run.h"
#include "run/stop.h"
#include "run/storage.h"

namespace stormcalc {

namespace {

void free_text(HeaderLines& lines, char (&field)[100]) {
  std::string_view text = lines.next(kFreeTextChars);
  std::size_t n = 0;
  for (; n < text.size() && text[n] != '\0'; ++n) field[n] = text[n];
  if (lines.had_line_end() && n == text.size()) field[n++] = '\n';
  field[n] = '\0';
}

void name_binary_files(Run& run) {
  FileNames& n = run.names;
  if (run.switches.source_accounting) {
    n.cell_source = output_name(n.data, "src");
    n.routed_source = output_name(n.data, "dep");
  }
  if (run.switches.binary_files != 0) {
    n.cell_hydrology = output_name(n.data, "hyd");
    n.routed_hydrology = output_name(n.data, "hyr");
  }
  if (run.switches.pesticide_files != 0) {
    n.cell_pesticide = output_name(n.data, "pst");
    n.routed_pesticide = output_name(n.data, "psr");
  }
}

// Peak rate factor and rising fraction of the triangular hydrograph.
void derive_hydrograph_shape(WATERSHED_INFO& w) {
  double value = w.peak_factor_value;
  if (w.peak_factor_form != 0) {
    w.k_triangle = static_cast<float>(value);
    w.rising_fraction = static_cast<float>(value / kPeakRateFactorPerRisingFraction);
  } else {
    double fraction = value / 100.0;
    w.rising_fraction = static_cast<float>(fraction);
    w.k_triangle = static_cast<float>(fraction * kPeakRateFactorPerRisingFraction);
  }
}

}  // namespace

void read_control(Run& run, std::string_view line) {
  Switches& s = run.switches;
  LineScan(line)
      .whole(s.error_check)
      .whole(s.source_control)
      .whole(s.binary_files)
      .whole(s.control_unused1)
      .whole(s.control_unused2)
      .whole(s.pesticide_files);
  if (s.source_control == 1) s.source_accounting = true;
}

void read_header(Run& run, HeaderLines& lines) {
  WATERSHED_INFO& w = run.watershed;
  lines.next();  // title
  read_control(run, lines.next());
  name_binary_files(run);
  free_text(lines, w.watershed_id);
  free_text(lines, w.watershed_description);
  LineScan(lines.next())
      .real(w.base_cell_area)
      .whole(w.header_unused_int)
      .whole(run.num_cells)
      .whole(w.hydrology_method)
      .whole(w.geomorphic_channels)
      .whole(w.peak_factor_form)
      .real(w.peak_factor_value);
  LineScan(lines.next())
      .word(w.storm_type, sizeof w.storm_type - 1)
      .real(w.storm_ei)
      .real(w.storm_unused)
      .real(w.storm_rainfall)
      .real(w.rainfall_n_conc);
  derive_hydrograph_shape(w);
}

void check_header(Run& run, long long file_bytes) {
  const std::string& name = run.names.data;
  if (run.num_cells <= 0) {
    stop_with_message(run, format_text("\nError: Data file [%s]: header line 5 gives %d cells; a "
                                       "watershed needs at least 1 cell\n",
                                       name.c_str(), run.num_cells));
  }
  // Refused before anything is allocated: N blocks of at least six lines take
  // at least 6N - 1 bytes (the last line may lack its line end).
  if (file_bytes >= 0 &&
      static_cast<long long>(run.num_cells) * kMinLinesPerCell - 1 > file_bytes) {
    stop_with_message(run, format_text("\nError: Data file [%s]: header line 5 gives %d cells, "
                                       "more than its %lld bytes can hold\n",
                                       name.c_str(), run.num_cells, file_bytes));
  }
  if (run.watershed.peak_factor_value <= 0) {
    stop_with_message(run, format_text("\nError: Data file [%s]: the peak factor on header line 5 "
                                       "is %g; it must be above 0\n",
                                       name.c_str(), run.watershed.peak_factor_value));
  }
}

namespace {

template <typename T>
bool append(std::vector<T>& list, int first_code, int more_code, int& failure) {
  try {
    list.emplace_back();
    return true;
  } catch (const std::bad_alloc&) {
    failure = list.empty() ? first_code : more_code;
    return false;
  }
}

WaterTableColumn* water_column(Run& run, int cell) {
  return run.verification.water_column(run.trace.a(1), cell);
}

// The counts of a block's third line, which decide what lines follow it.
struct BlockCounts {
  int32_t soil_id = 0;
  int32_t fertilizer = 0;
  int32_t pesticide = 0;
  int32_t entries = 0;  // feedlots and point sources
  int32_t gullies = 0;
  int32_t impoundments = 0;
  int32_t channel = 0;
};

// Counts written as they mostly are: seven unsigned numbers of at most nine
// digits, apart by blanks or tabs, which the full scan would read to the same
// values. False, with `b` untouched, for any other line, which is then left
// to that scan. The block finder reads every block's counts on one
// thread before the others can read the cells, so this line is worth its own
// path.
bool read_plain_counts(std::string_view line, BlockCounts& b) {
  constexpr int kMaxPlainDigits = 9;  // any such number fits an int32
  constexpr int kCounts = 7;
  int32_t values[kCounts];
  int count = 0;
  int digits = 0;
  uint32_t v = 0;
  // One pass over the characters: a number ends at a blank or tab.
  for (const char ch : line) {
    const unsigned d = static_cast<unsigned char>(ch - '0');
    if (d < 10) {
      v = v * 10 + d;  // wraps harmlessly on a digit string too long to keep
      ++digits;
      continue;
    }
    if (ch != ' ' && ch != '\t') return false;
    if (digits == 0) continue;
    if (digits > kMaxPlainDigits) return false;
    values[count++] = static_cast<int32_t>(v);
    if (count == kCounts) break;
    v = 0;
    digits = 0;
  }
  if (count < kCounts) {
    if (count + 1 < kCounts || digits == 0 || digits > kMaxPlainDigits) return false;
    values[count++] = static_cast<int32_t>(v);
  }
  b.soil_id = values[0];
  b.fertilizer = values[1];
  b.pesticide = values[2];
  b.entries = values[3];
  b.gullies = values[4];
  b.impoundments = values[5];
  b.channel = values[6];
  return true;
}

BlockCounts read_count_line(std::string_view line) {
  BlockCounts b;
  if (!read_plain_counts(line, b)) {
    LineScan(line)
        .whole(b.soil_id)
        .whole(b.fertilizer)
        .whole(b.pesticide)
        .whole(b.entries)
        .whole(b.gullies)
        .whole(b.impoundments)
        .whole(b.channel);
  }
  if (b.soil_id < 1) b.soil_id = 5;
  return b;
}

constexpr int kFeedlotLines = 2 + kFeedlotAreaParts + 2 * kFeedlotBuffers;
constexpr int kChannelLines = 3;  // and the class switches of a channel cell

// A water cell has no soil lines.
bool has_soil_lines(const BlockCounts& b) {
  return b.soil_id != 5;
}

// A feedlot entry's first line starts with a word; a point source's with N.
bool is_point_source(char first_char) {
  return first_char == 'N';
}

// Lines of a block between its third line and its entries, and after them.
uint64_t lines_before_entries(const BlockCounts& b) {
  return (has_soil_lines(b) ? 2u : 0u) + (b.fertilizer > 0 ? 1u : 0u) +
         (b.pesticide > 0 ? static_cast<uint64_t>(kPesticideLines) : 0u);
}
uint64_t lines_after_entries(const BlockCounts& b) {
  return static_cast<uint64_t>(std::max(b.gullies, 0)) +
         static_cast<uint64_t>(std::max(b.impoundments, 0)) + kChannelLines + (b.channel > 0);
}

}  // namespace

// Moves `lines` past one cell block; false when the pieces end inside it.
bool skip_block(PieceCursor& lines) {
  if (!lines.skip(2)) return false;
  const BlockCounts b = read_count_line(lines.next());
  if (lines.ended() || !lines.skip(lines_before_entries(b))) return false;
  for (int32_t e = 0; e < b.entries; ++e) {
    lines.next();
    if (lines.ended()) return false;
    if (!is_point_source(lines.first_char()) && !lines.skip(kFeedlotLines - 1)) return false;
  }
  return lines.skip(lines_after_entries(b));
}

namespace {

void read_pesticide(const PesticideLines& lines, PESTICIDE_DATA& d, PESTICIDE_INFO& p) {
  LineScan(lines.line[0]).skip_word().word(d.name);
  LineScan(lines.line[1])
      .real(p.timing)
      .real(p.days_to_storm)
      .real(p.application_rate)
      .real(p.application_efficiency)
      .real(p.foliar_interception);
  LineScan(lines.line[2])
      .real(p.soil_residue)
      .real(d.soil_half_life)
      .real(p.incorporation_depth)
      .real(p.incorporated_share)
      .real(d.water_solubility)
      .real(d.organic_carbon_sorption);
  LineScan(lines.line[3])
      .real(p.foliar_residue)
      .real(d.washoff_threshold)
      .real(d.washoff_share)
      .real(d.foliar_half_life);
}

void read_point_source(std::string_view line, NONFEEDLOT_INFO& p) {
  LineScan(line)
      .skip_word()
      .real(p.discharge)
      .real(p.n_conc)
      .real(p.p_conc)
      .real(p.cod_conc)
      .whole(p.top_entry);
}

void read_feedlot(PieceCursor& lines, std::string_view first, FEEDLOT_INFO& f) {
  LineScan(first)
      .skip_word()
      .real(f.area1)
      .real(f.area1_cn)
      .real(f.roofed_area)
      .real(f.n_conc)
      .real(f.p_conc)
      .real(f.cod_conc);
  LineScan(lines.next())
      .whole(f.line2_number)
      .real(f.veg_removal_n)
      .real(f.veg_removal_p)
      .real(f.veg_removal_cod)
      .real(f.paved_removal_n)
      .real(f.paved_removal_p)
      .real(f.paved_removal_cod);
  for (int k = 0; k < kFeedlotAreaParts; ++k) {
    LineScan(lines.next())
        .real(f.upslope_area[k])
        .real(f.upslope_cn[k])
        .real(f.adjacent_area[k])
        .real(f.adjacent_cn[k]);
  }
  for (int k = 0; k < kFeedlotBuffers; ++k) {
    LineScan(lines.next())
        .real(f.buffer_slope[k])
        .real(f.buffer_surface_condition[k])
        .whole(f.buffer_slope_length[k]);
    if (f.buffer_slope_length[k] == 0) f.buffer_slope_length[k] = 1;
  }
  for (int k = 0; k < kFeedlotBuffers; ++k) {
    LineScan(lines.next())
        .real(f.factor_area[k])
        .real(f.factor_cod[k])
        .real(f.factor_p[k])
        .real(f.factor_n[k]);
  }
}

double feedlot_area(const FEEDLOT_INFO& f) {
  double area = double{f.area1} + f.roofed_area;
  for (int k = 0; k < kFeedlotAreaParts; ++k)
    area += double{f.upslope_area[k]} + f.adjacent_area[k];
  return area;
}

// The block's first two lines: the cell, where it drains, its slope and its
// land cover.
void read_cell_lines(PieceCursor& lines, COLLUMN_INFO& c) {
  LineScan(lines.next())
      .whole(c.col_number)
      .whole(c.cell_division)
      .whole(c.rec_cell)
      .whole(c.rec_cell_division)
      .whole(c.flow_direction)
      .real(c.management.curve_number)
      .real(c.slope.ave_land_slope)
      .whole(c.slope.slope_shp_code);
  if (c.slope.slope_shp_code < 1) c.slope.slope_shp_code = 1;

  LineScan(lines.next())
      .whole(c.slope.slope_length)
      .real(c.overland_mannings)
      .real(c.soil.soils_erod_fact)
      .real(c.management.c_factor)
      .real(c.management.p_factor)
      .real(c.management.surface_condition)
      .whole(c.management.cod_factor);
  if (c.slope.slope_length < 1) c.slope.slope_length = 1;
}

void take_counts(const BlockCounts& b, COLLUMN_INFO& c) {
  c.soil.soil_id = b.soil_id;
  c.management.fertilizer_indicator = b.fertilizer;
  c.pesticide_indicator = b.pesticide;
  c.feedlot_count = b.entries;
  c.impoundment_count = b.impoundments;
  c.channel.channel_indicator = b.channel;
}

void read_soil(PieceCursor& lines, const BlockCounts& b, SOIL_INFO& s) {
  if (!has_soil_lines(b)) {
    // A water cell has no soil lines and no soil nutrients.
    s.soil_n = s.soil_p = s.pore_water_n = s.pore_water_p = 0;
    s.n_runoff_extraction = s.p_runoff_extraction = 0;
    s.n_leach_extraction = s.p_leach_extraction = 0;
    return;
  }
  LineScan(lines.next())
      .skip_word()
      .real(s.soil_n)
      .real(s.soil_p)
      .real(s.pore_water_n)
      .real(s.pore_water_p);
  LineScan(lines.next())
      .real(s.n_runoff_extraction)
      .real(s.p_runoff_extraction)
      .real(s.n_leach_extraction)
      .real(s.p_leach_extraction)
      .whole(s.organic_matter);
}

void read_fertilizer(PieceCursor& lines, MANAGEMENT_INFO& m) {
  LineScan(lines.next())
      .skip_word()
      .real(m.n_fertilizer)
      .real(m.p_fertilizer)
      .whole(m.n_availability)
      .whole(m.p_availability);
}

// The feedlots and point sources of the cell, as many as its count gives
// or its lines hold.
bool read_entries(PieceCursor& lines, COLLUMN_INFO& c, int& failure) {
  for (int e = 0; e < c.feedlot_count && !lines.ended(); ++e) {
    std::string_view first = lines.next();
    if (is_point_source(lines.first_char())) {
      if (!append(c.point_sources, kMemPointSource, kMemMorePointSource, failure)) return false;
      read_point_source(first, c.point_sources.back());
    } else {
      if (!append(c.feedlots, kMemFeedlot, kMemMoreFeedlot, failure)) return false;
      read_feedlot(lines, first, c.feedlots.back());
    }
  }
  return true;
}

bool read_gullies(PieceCursor& lines, int count, COLLUMN_INFO& c, int& failure) {
  for (int g = 0; g < count && !lines.ended(); ++g) {
    if (!append(c.gullies, kMemGully, kMemGully, failure)) return false;
    GULLY_INFO& gully = c.gullies.back();
    LineScan(lines.next())
        .skip_word()
        .skip_whole()
        .whole(gully.gully_erosion)
        .whole(gully.gully_soil_type)
        .real(gully.gully_n)
        .real(gully.gully_p);
  }
  return true;
}

bool read_impoundments(PieceCursor& lines, COLLUMN_INFO& c, int& failure) {
  for (int k = 0; k < c.impoundment_count && !lines.ended(); ++k) {
    if (!append(c.impoundments, kMemImpoundment, kMemImpoundment, failure)) return false;
    IMPOUNDMENT_INFO& imp = c.impoundments.back();
    LineScan(lines.next())
        .skip_word()
        .real(imp.impoundment_area)
        .real(imp.pipe_diameter)
        .real(imp.infiltration);
  }
  return true;
}

// The three channel lines, and the class switches of a channel cell.
void read_channel(PieceCursor& lines, CHANNEL_INFO& ch) {
  LineScan(lines.next())
      .skip_word()
      .real(ch.chan_width)
      .real(ch.width_coeff)
      .real(ch.width_exp)
      .real(ch.chan_depth)
      .real(ch.depth_coeff)
      .real(ch.depth_exp);
  LineScan(lines.next())
      .real(ch.chan_length)
      .real(ch.length_coeff)
      .real(ch.length_exp)
      .real(ch.chan_slope)
      .real(ch.chan_side_slope);
  LineScan(lines.next())
      .real(ch.chan_mannings)
      .whole(ch.decay_input_flag)
      .real(ch.n_decay)
      .real(ch.p_decay)
      .real(ch.cod_decay);
  if (ch.channel_indicator > 0) {
    LineScan scan(lines.next());
    for (int32_t& sw : ch.class_switches) scan.whole(sw);
  } else {
    for (int32_t& sw : ch.class_switches) sw = 0;
  }
}

// The block of lines into the record; false when a list could not grow,
// the lines after it left unread.
bool read_block(PieceCursor& lines, int i, COLLUMN_INFO& c, std::vector<PesticideLines>& pesticides,
                int& failure) {
  read_cell_lines(lines, c);
  const BlockCounts b = read_count_line(lines.next());
  take_counts(b, c);
  read_soil(lines, b, c.soil);
  if (c.management.fertilizer_indicator > 0) read_fertilizer(lines, c.management);
  if (c.pesticide_indicator > 0) {
    PesticideLines p{i, {lines.next(), lines.next(), lines.next(), lines.next()}};
    PESTICIDE_DATA unused;  // the watershed-wide values are taken later, in file order
    read_pesticide(p, unused, c.pesticide);
    pesticides.push_back(p);
  }
  if (!read_entries(lines, c, failure) || !read_gullies(lines, b.gullies, c, failure) ||
      !read_impoundments(lines, c, failure)) {
    return false;
  }
  read_channel(lines, c.channel);
  return true;
}

// The water table's column of the cell: where it drains, and the areas of
// its feedlots and ponds, summed in the order they were read.
void enter_water_column(WaterTableColumn& column, const COLLUMN_INFO& c) {
  column.receiving_cell = c.rec_cell;
  float feedlots = 0;
  for (const FEEDLOT_INFO& f : c.feedlots)
    feedlots = static_cast<float>(feedlots + feedlot_area(f));
  column.feedlot_area = feedlots;
  for (const IMPOUNDMENT_INFO& imp : c.impoundments)
    column.impoundment_area += imp.impoundment_area;
}

// The watershed-wide pesticide values, by which a later cell's line overrides
// an earlier one's.
std::array<float*, 6> pesticide_values(PESTICIDE_DATA& d) {
  return {&d.soil_half_life,    &d.water_solubility, &d.organic_carbon_sorption,
          &d.washoff_threshold, &d.washoff_share,    &d.foliar_half_life};
}

}  // namespace

bool read_cell(Run& run, PieceCursor& lines, int i, COLLUMN_INFO& c,
               std::vector<PesticideLines>& pesticides, int& failure) {
  const bool whole = read_block(lines, i, c, pesticides, failure);
  if (WaterTableColumn* column = water_column(run, i)) enter_water_column(*column, c);
  return whole;
}

PesticideTaker::PesticideTaker(const Run& run)
    : taken_(run.pesticide ? *run.pesticide : PESTICIDE_DATA()) {}

bool PesticideTaker::offer(const PesticideLines& lines) {
  any_ = true;
  PESTICIDE_DATA zeros;
  PESTICIDE_DATA ones;
  for (float* v : pesticide_values(ones)) *v = 1;
  PESTICIDE_INFO unused;
  read_pesticide(lines, zeros, unused);
  read_pesticide(lines, ones, unused);
  if (!name_known_ && !zeros.name.empty()) {
    taken_.name = zeros.name;
    name_known_ = true;
    --left_;
  }
  const std::array<float*, kValues> into = pesticide_values(taken_);
  const std::array<float*, kValues> a = pesticide_values(zeros);
  const std::array<float*, kValues> b = pesticide_values(ones);
  for (std::size_t v = 0; v < kValues; ++v) {
    if (!known_[v] && std::memcmp(a[v], b[v], sizeof(float)) == 0) {
      *into[v] = *a[v];
      known_[v] = true;
      --left_;
    }
  }
  return left_ > 0;
}

void PesticideTaker::put(Run& run) {
  if (any_) run.pesticide = std::move(taken_);
}

}  // namespace stormcalc

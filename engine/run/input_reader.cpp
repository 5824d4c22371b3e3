/*
 * Parses the watershed data file line by line into the run: six header lines, then one block of
 * lines per cell. The layout is positional: counts and indicators read early in a block decide
 * which optional lines follow, so each read must take exactly its own lines or all later ones
 * shift. DataLines remembers when the file runs out and then hands out empty lines, which lets the
 * parsing code go on without checks until read_watershed tests for the end after each block. The
 * header is checked before the cell records are made.
 */
#include "run/input_reader.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <string>
#include <string_view>

#include "run/line_scan.h"
#include "run/line_source.h"
#include "run/output_names.h"
#include "run/run.h"
#include "run/stop.h"
#include "run/storage.h"

namespace stormcalc {

namespace {

// A file this large is read on a thread while it is parsed.
constexpr std::size_t kReadAheadChunk = std::size_t{256} << 10;
// 524,288 bytes. A pipe, whose size is given as -1, falls below it and is read without the thread.
constexpr long long kReadAheadFrom = 2 * static_cast<long long>(kReadAheadChunk);

// Reads one line of the data file, noting whether the file had one to give.
class DataLines {
 public:
  explicit DataLines(std::FILE* data, bool read_ahead = false)
      : source_(data, read_ahead, kReadAheadChunk) {}

  // Once a read has failed, ended_ stays set and later calls give empty text. The view does not
  // own its characters, so callers scan a line before they ask for the next one.
  std::string_view next(std::size_t max_chars = kDataLineChars) {
    ended_ = !source_.next(max_chars) || ended_;
    return ended_ ? std::string_view() : source_.line();
  }
  // The file ran out before a line could be read.
  bool ended() const { return ended_; }
  bool had_line_end() const { return source_.had_line_end(); }
  // First character of the last line ('\0' for an empty one), as a buffer
  // cleared to zero shows it.
  char first_char() const { return source_.line().empty() ? '\0' : source_.line()[0]; }

 private:
  LineSource source_;
  bool ended_ = false;
};

// Copies up to the first zero byte and keeps the newline only when the whole line was copied and
// had one. If kFreeTextChars changes, text, newline and closing zero must still fit in the 100
// bytes.
void free_text(DataLines& lines, char (&field)[100]) {
  std::string_view text = lines.next(kFreeTextChars);
  std::size_t n = 0;
  for (; n < text.size() && text[n] != '\0'; ++n) field[n] = text[n];
  if (lines.had_line_end() && n == text.size()) field[n++] = '\n';
  field[n] = '\0';
}

void read_control(Run& run, std::string_view line) {
  Switches& s = run.switches;
  LineScan(line)
      .whole(s.error_check)
      .whole(s.source_control)
      .whole(s.binary_files)
      .whole(s.control_unused1)
      .whole(s.control_unused2)
      .whole(s.pesticide_files);
  // Only the value 1 turns accounting on; other values leave a switch that is already on as it
  // was.
  if (s.source_control == 1) s.source_accounting = true;
}

// Names are given only to files whose switch is on; an append to a file with an empty name writes
// nothing. Needs the data file's name and the control line to be in place.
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
  // The input value has two meanings. With a nonzero form it is the peak rate factor itself: 484
  // gives a rising fraction of 484 / 1290.6, about 0.375. With form 0 it is the rising fraction in
  // percent: 37.5 gives 0.375 and a factor of about 483.98.
  if (w.peak_factor_form != 0) {
    w.k_triangle = static_cast<float>(value);
    w.rising_fraction = static_cast<float>(value / kPeakRateFactorPerRisingFraction);
  } else {
    double fraction = value / 100.0;
    w.rising_fraction = static_cast<float>(fraction);
    w.k_triangle = static_cast<float>(fraction * kPeakRateFactorPerRisingFraction);
  }
}

void read_header(Run& run, DataLines& lines) {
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

// Size of the file from the current position on, -1 when unknown (a pipe).
long long remaining_bytes(std::FILE* data) {
  // A stream that cannot seek fails here, and the size is then unknown, which switches off both
  // the read-ahead and the size check.
  long here = std::ftell(data);
  if (here < 0 || std::fseek(data, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(data);
  // Without this step the parsing would start at the end of the file.
  std::fseek(data, here, SEEK_SET);
  return end < 0 ? -1 : static_cast<long long>(end - here);
}

// Runs after the header is parsed and before the cell table is sized. The product is formed in
// long long, so a huge cell count cannot overflow it. At six lines a cell, 100 cells need at least
// 599 bytes, so a file of 598 is refused; an unknown size skips that test.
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

// Adds an empty record that the caller then fills through back(). The two codes tell the failure
// of the first record of a list from that of a later one.
template <typename T>
void append(Run& run, std::vector<T>& list, int first_code, int more_code, int cell) {
  try {
    list.emplace_back();
  } catch (const std::bad_alloc&) {
    stop_out_of_memory(run, list.empty() ? first_code : more_code, cell);
  }
}

// May be null, so read_cell tests the pointer before each use.
WaterTableColumn* water_column(Run& run, int cell) {
  return run.verification.water_column(run.trace.a(1), cell);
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

// The caller has already read the first line to tell a feedlot from a point source, so it is
// passed in and scanned before the next line is taken.
void read_feedlot(DataLines& lines, std::string_view first, FEEDLOT_INFO& f) {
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
    // A length of 0 is stored as 1.
    if (f.buffer_slope_length[k] == 0) f.buffer_slope_length[k] = 1;
  }
  // A second loop over the same buffers, because the file gives the slope lines of all buffers
  // first and their factor lines after them.
  for (int k = 0; k < kFeedlotBuffers; ++k) {
    LineScan(lines.next())
        .real(f.factor_area[k])
        .real(f.factor_cod[k])
        .real(f.factor_p[k])
        .real(f.factor_n[k]);
  }
}

double feedlot_area(const FEEDLOT_INFO& f) {
  // Widened to double first, so that the sum is not rounded to single precision at each step.
  double area = double{f.area1} + f.roofed_area;
  for (int k = 0; k < kFeedlotAreaParts; ++k)
    area += double{f.upslope_area[k]} + f.adjacent_area[k];
  return area;
}

// Takes four lines. Rates, timing and residues belong to the cell, but the name, half-lives,
// solubility, sorption and washoff values go to one record shared by the run, made at the first
// cell with pesticide and written again by each later one.
void read_pesticide(Run& run, DataLines& lines, PESTICIDE_INFO& p) {
  if (!run.pesticide) run.pesticide.emplace();
  PESTICIDE_DATA& d = *run.pesticide;
  LineScan(lines.next()).skip_word().word(d.name);
  LineScan(lines.next())
      .real(p.timing)
      .real(p.days_to_storm)
      .real(p.application_rate)
      .real(p.application_efficiency)
      .real(p.foliar_interception);
  LineScan(lines.next())
      .real(p.soil_residue)
      .real(d.soil_half_life)
      .real(p.incorporation_depth)
      .real(p.incorporated_share)
      .real(d.water_solubility)
      .real(d.organic_carbon_sorption);
  LineScan(lines.next())
      .real(p.foliar_residue)
      .real(d.washoff_threshold)
      .real(d.washoff_share)
      .real(d.foliar_half_life);
}

// Fills one cell from its block. Three general lines come first, then soil, fertilizer, pesticide,
// feedlot or point source, gully and impoundment lines as the third line announces, and last the
// channel lines. The reading order is the file's order and must not change.
void read_cell(Run& run, DataLines& lines, int i, COLLUMN_INFO& c) {
  WaterTableColumn* column = water_column(run, i);

  LineScan(lines.next())
      .whole(c.col_number)
      .whole(c.cell_division)
      .whole(c.rec_cell)
      .whole(c.rec_cell_division)
      .whole(c.flow_direction)
      .real(c.management.curve_number)
      .real(c.slope.ave_land_slope)
      .whole(c.slope.slope_shp_code);
  if (column != nullptr) column->receiving_cell = c.rec_cell;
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

  int32_t gully_count = 0;
  LineScan(lines.next())
      .whole(c.soil.soil_id)
      .whole(c.management.fertilizer_indicator)
      .whole(c.pesticide_indicator)
      .whole(c.feedlot_count)
      .whole(gully_count)
      .whole(c.impoundment_count)
      .whole(c.channel.channel_indicator);
  // Must come before the test below: an id under 1 becomes 5, a water cell, and for that no soil
  // lines are taken from the file.
  if (c.soil.soil_id < 1) c.soil.soil_id = 5;

  SOIL_INFO& s = c.soil;
  if (s.soil_id != 5) {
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
  } else {
    // A water cell has no soil lines and no soil nutrients.
    s.soil_n = s.soil_p = s.pore_water_n = s.pore_water_p = 0;
    s.n_runoff_extraction = s.p_runoff_extraction = 0;
    s.n_leach_extraction = s.p_leach_extraction = 0;
  }

  if (c.management.fertilizer_indicator > 0) {
    MANAGEMENT_INFO& m = c.management;
    LineScan(lines.next())
        .skip_word()
        .real(m.n_fertilizer)
        .real(m.p_fertilizer)
        .whole(m.n_availability)
        .whole(m.p_availability);
  }

  if (c.pesticide_indicator > 0) read_pesticide(run, lines, c.pesticide);

  if (column != nullptr) column->feedlot_area = 0;
  // feedlot_count covers both kinds, told apart by a first character of 'N'. A count of 3 with
  // lines starting N, F, N gives two point sources and one feedlot. The test for the end of the
  // file keeps a count that is too large from adding records without limit.
  for (int e = 0; e < c.feedlot_count && !lines.ended(); ++e) {
    std::string_view first = lines.next();
    if (lines.first_char() == 'N') {
      append(run, c.point_sources, kMemPointSource, kMemMorePointSource, i);
      read_point_source(first, c.point_sources.back());
    } else {
      append(run, c.feedlots, kMemFeedlot, kMemMoreFeedlot, i);
      read_feedlot(lines, first, c.feedlots.back());
      if (column != nullptr) {
        column->feedlot_area =
            static_cast<float>(column->feedlot_area + feedlot_area(c.feedlots.back()));
      }
    }
  }

  // The gully count is not kept in the cell; the length of its gully list takes its place.
  for (int g = 0; g < gully_count && !lines.ended(); ++g) {
    append(run, c.gullies, kMemGully, kMemGully, i);
    GULLY_INFO& gully = c.gullies.back();
    LineScan(lines.next())
        .skip_word()
        .skip_whole()
        .whole(gully.gully_erosion)
        .whole(gully.gully_soil_type)
        .real(gully.gully_n)
        .real(gully.gully_p);
  }

  for (int k = 0; k < c.impoundment_count && !lines.ended(); ++k) {
    append(run, c.impoundments, kMemImpoundment, kMemImpoundment, i);
    IMPOUNDMENT_INFO& imp = c.impoundments.back();
    LineScan(lines.next())
        .skip_word()
        .real(imp.impoundment_area)
        .real(imp.pipe_diameter)
        .real(imp.infiltration);
    if (column != nullptr) column->impoundment_area += imp.impoundment_area;
  }

  CHANNEL_INFO& ch = c.channel;
  // These three lines are read for each cell, whatever its channel indicator; only the line of
  // class switches depends on it.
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

}  // namespace

// Skips four lines with the same length limits as read_header, so both find the cell count on the
// same line. The file position is not restored.
int32_t preview_cell_count(std::FILE* data) {
  DataLines lines(data);
  for (int k = 0; k < 4; ++k) lines.next(k < 2 ? kDataLineChars : kFreeTextChars);
  float area = 0;
  int32_t unused = 0;
  int32_t cells = 0;
  LineScan(lines.next()).real(area).whole(unused).whole(cells);
  return cells;
}

void read_control_line(Run& run, std::FILE* data) {
  DataLines lines(data);
  lines.next();
  read_control(run, lines.next());
}

void read_watershed(Run& run, std::FILE* data) {
  // Measured before DataLines exists, because its reading moves the file position.
  const long long file_bytes = remaining_bytes(data);
  {
    // The lines end (and a read-ahead thread with them) before the rewind.
    DataLines lines(data, file_bytes >= kReadAheadFrom);
    read_header(run, lines);
    check_header(run, file_bytes);

    if (run.trace.a(1)) {
      for (int k = 1; k < kTableColumns; ++k) {
        run.verification.water[static_cast<std::size_t>(k)].total_cell_area =
            run.watershed.base_cell_area;
      }
    }

    // Made only after check_header has accepted the count. Cells are numbered from 1.
    CellRecordsInOrder records(run, run.num_cells);
    for (int i = 1; i <= run.num_cells; ++i) {
      COLLUMN_INFO& c = records.make_through(i);
      run.trace.print_progress(
          i, " ... Reading in Cell Information                     <TORVA 5.00>\r");
      read_cell(run, lines, i, c);
      // One test per block is enough, since the end stays noted. A block cut short has been filled
      // from empty lines by now, and the run stops before the next cell is read.
      if (lines.ended()) {
        stop_with_message(run, format_text("\nError: Data file [%s] ends before the block of cell "
                                           "%d of %d is complete (cell number %d); the file "
                                           "is incomplete\n",
                                           run.names.data.c_str(), i, run.num_cells, c.col_number));
      }
    }
  }
  // Goes back to the very start of the file, not to where it stood on entry.
  std::rewind(data);
}

}  // namespace stormcalc

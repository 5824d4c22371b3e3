#include "input/input_reader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <latch>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "input/line_pieces.h"
#include "input/line_scan.h"
#include "input/line_source.h"
#include "run/output_names.h"
#include "run/run.h"
#include "run/stop.h"
#include "run/storage.h"
#include "run/worker_group.h"

namespace stormcalc {

namespace {

// The data file is read this many bytes at a time; the cell blocks of one
// stretch are parsed, by several threads, before the next is read.
constexpr std::size_t kChunkBytes = std::size_t{4} << 20;
constexpr std::size_t kMinChunkBytes = 4096;  // the header fits whole
// Threads at most, and the file bytes that justify each one.
constexpr int kMaxThreads = 12;
constexpr long long kBytesPerThread = 256 << 10;
// A thread's share of a stretch is at least this many cells.
constexpr int kMinCellsPerWorker = 64;

constexpr std::string_view kReadingProgress =
    " ... Reading in Cell Information                     <TORVA 5.00>\r";

// Reads one line of the data file, noting whether the file had one to give.
class DataLines {
 public:
  explicit DataLines(std::FILE* data) : source_(data) {}

  std::string_view next(std::size_t max_chars = kDataLineChars) {
    ended_ = !source_.next(max_chars) || ended_;
    return ended_ ? std::string_view() : source_.line();
  }

 private:
  LineSource source_;
  bool ended_ = false;
};

// A stretch of the data file's text: fresh bytes of the file, and before
// them what the previous stretch carries over (the blocks it did not hold
// whole), put there once that is known.
class InputText {
 public:
  // Reads up to `more` bytes of the file, unless it has ended, after `room`
  // bytes kept free for the carried text.
  void read_fresh(std::FILE* file, std::size_t room, std::size_t more, bool& file_ended) {
    if (room + more > capacity_) {
      buffer_.reset();
      buffer_ = std::make_unique_for_overwrite<char[]>(room + more);
      capacity_ = room + more;
    }
    begin_ = end_ = room;
    read_onto_end(file, more, file_ended);
  }

  // Puts `carried` bytes before the fresh ones.
  void put_carry(const char* carry, std::size_t carried) {
    if (carried <= begin_) {
      begin_ -= carried;
      if (carried > 0) std::memcpy(buffer_.get() + begin_, carry, carried);
      return;
    }
    const std::size_t fresh = end_ - begin_;
    auto whole = std::make_unique_for_overwrite<char[]>(carried + fresh);
    std::memcpy(whole.get(), carry, carried);
    if (fresh > 0) std::memcpy(whole.get() + carried, buffer_.get() + begin_, fresh);
    buffer_ = std::move(whole);
    capacity_ = carried + fresh;
    begin_ = 0;
    end_ = capacity_;
  }

  // Reads up to `more` further bytes of the file onto the end.
  void read_onto_end(std::FILE* file, std::size_t more, bool& file_ended) {
    if (!file_ended) {
      if (end_ + more > capacity_) {
        auto bigger = std::make_unique_for_overwrite<char[]>(size() + more);
        if (size() > 0) std::memcpy(bigger.get(), data(), size());
        buffer_ = std::move(bigger);
        end_ = size();
        begin_ = 0;
        capacity_ = end_ + more;
      }
      const std::size_t got = std::fread(buffer_.get() + end_, 1, more, file);
      end_ += got;
      file_ended = got < more;
    }
    at_end_ = file_ended;
  }

  const char* data() const { return buffer_.get() + begin_; }
  std::size_t size() const { return end_ - begin_; }
  // The file ended with this text.
  bool at_end() const { return at_end_; }

 private:
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
};

// The header lines, one piece after another from the start of the text.
class HeaderLines {
 public:
  explicit HeaderLines(const InputText& text) : text_(text) {}

  std::string_view next(std::size_t max_chars = kDataLineChars) {
    const PieceAt r = piece_at(text_.data(), pos_, text_.size(), true, max_chars);
    had_line_end_ = r.found && r.piece.line_end;
    if (!r.found) return std::string_view();
    pos_ = r.next;
    return std::string_view(text_.data() + r.piece.start, r.piece.length);
  }
  bool had_line_end() const { return had_line_end_; }
  // Where the text after the header begins.
  std::size_t position() const { return pos_; }

 private:
  const InputText& text_;
  std::size_t pos_ = 0;
  bool had_line_end_ = false;
};

void free_text(HeaderLines& lines, char (&field)[100]) {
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
  if (s.source_control == 1) s.source_accounting = true;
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

// Size of the file from the current position on, -1 when unknown (a pipe).
long long remaining_bytes(std::FILE* data) {
  long here = std::ftell(data);
  if (here < 0 || std::fseek(data, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(data);
  std::fseek(data, here, SEEK_SET);
  return end < 0 ? -1 : static_cast<long long>(end - here);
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

// Out-of-memory code of a cell whose reading failed; kNoFailure otherwise.
constexpr int kNoFailure = -1;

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

constexpr int kPesticideLines = 4;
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

// The pesticide lines of a cell. Their watershed-wide values (the pesticide's
// name and properties) are the last ones read in file order, so they are
// taken in that order once the cells of a stretch are read.
struct PesticideLines {
  int cell = 0;
  std::string_view line[kPesticideLines];
};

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

// What one thread met while reading its share of a stretch's cells.
struct ShareOutcome {
  std::string console;                     // the progress lines of the cells it read
  std::vector<PesticideLines> pesticides;  // in file order
  int failed_cell = 0;                     // the cell where reading stopped, 0 for none
  int memory_code = kNoFailure;            // its out-of-memory code; else its block ended early
};

// Reads the block of cell i into c; false (with the out-of-memory code in
// `failure`) when a list of the cell could not grow.
bool read_cell(Run& run, PieceCursor& lines, int i, COLLUMN_INFO& c, ShareOutcome& outcome,
               int& failure) {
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

  const BlockCounts b = read_count_line(lines.next());
  c.soil.soil_id = b.soil_id;
  c.management.fertilizer_indicator = b.fertilizer;
  c.pesticide_indicator = b.pesticide;
  c.feedlot_count = b.entries;
  c.impoundment_count = b.impoundments;
  c.channel.channel_indicator = b.channel;

  SOIL_INFO& s = c.soil;
  if (has_soil_lines(b)) {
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

  if (c.pesticide_indicator > 0) {
    PesticideLines p{i, {lines.next(), lines.next(), lines.next(), lines.next()}};
    PESTICIDE_DATA unused;  // the watershed-wide values are taken later, in file order
    read_pesticide(p, unused, c.pesticide);
    outcome.pesticides.push_back(p);
  }

  if (column != nullptr) column->feedlot_area = 0;
  for (int e = 0; e < c.feedlot_count && !lines.ended(); ++e) {
    std::string_view first = lines.next();
    if (is_point_source(lines.first_char())) {
      if (!append(c.point_sources, kMemPointSource, kMemMorePointSource, failure)) return false;
      read_point_source(first, c.point_sources.back());
    } else {
      if (!append(c.feedlots, kMemFeedlot, kMemMoreFeedlot, failure)) return false;
      read_feedlot(lines, first, c.feedlots.back());
      if (column != nullptr) {
        column->feedlot_area =
            static_cast<float>(column->feedlot_area + feedlot_area(c.feedlots.back()));
      }
    }
  }

  for (int g = 0; g < b.gullies && !lines.ended(); ++g) {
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

  for (int k = 0; k < c.impoundment_count && !lines.ended(); ++k) {
    if (!append(c.impoundments, kMemImpoundment, kMemImpoundment, failure)) return false;
    IMPOUNDMENT_INFO& imp = c.impoundments.back();
    LineScan(lines.next())
        .skip_word()
        .real(imp.impoundment_area)
        .real(imp.pipe_diameter)
        .real(imp.infiltration);
    if (column != nullptr) column->impoundment_area += imp.impoundment_area;
  }

  CHANNEL_INFO& ch = c.channel;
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
  return true;
}

// Reads cells first .. last - 1, whose blocks begin at `start`, up to the
// first whose reading fails.
void read_cells_of_share(Run& run, const PieceList& pieces, PieceList::Position start, int first,
                         int last, ShareOutcome& outcome) {
  PieceCursor lines(pieces, start);
  int i = first;
  try {
    outcome.console.reserve(static_cast<std::size_t>(last - first) *
                            (kReadingProgress.size() + 12));
    for (; i < last; ++i) {
      char line[Trace::kProgressLineChars];
      outcome.console.append(line, Trace::progress_line(line, "  ", i, kReadingProgress));
      int failure = kNoFailure;
      if (!read_cell(run, lines, i, run.cells[static_cast<std::size_t>(i)], outcome, failure) ||
          lines.ended()) {
        outcome.failed_cell = i;
        outcome.memory_code = failure;
        return;
      }
    }
  } catch (const std::bad_alloc&) {
    outcome.failed_cell = i;
    outcome.memory_code = kMemCellTable;
  }
}

// The same for one thread's share, into its slot of the outcomes.
void read_share(Run& run, const PieceList& pieces, PieceList::Position start, int first, int last,
                ShareOutcome& outcome_slot) {
  // Filled as a local: the threads' outcomes sit side by side, and writing
  // them in place would have the threads write the same cache lines.
  ShareOutcome outcome = std::move(outcome_slot);
  outcome.console.clear();
  outcome.pesticides.clear();
  outcome.failed_cell = 0;
  outcome.memory_code = kNoFailure;
  read_cells_of_share(run, pieces, start, first, last, outcome);
  outcome_slot = std::move(outcome);
}

// A stretch of text and the cell blocks it holds whole.
struct Stretch {
  InputText text;
  PieceList pieces;
  int first_cell = 0;
  // The first pieces of its blocks; at the end of the file that of the
  // block the file ends in as well.
  std::vector<PieceList::Position> starts;
  PieceList::Position after;  // the piece after its last whole block
  bool ends_short = false;    // the file ends inside its last block

  int count() const { return static_cast<int>(starts.size()); }
  // Cells after its blocks are to be read from the next stretch.
  bool more_cells(const Run& run) const {
    return !ends_short && first_cell + count() <= run.num_cells;
  }
};

// Finds where the blocks of cells first_cell.. begin in the stretch.
void find_blocks(const Run& run, Stretch& s, int first_cell) {
  s.first_cell = first_cell;
  s.starts.clear();
  s.ends_short = false;
  PieceCursor walk(s.pieces, s.pieces.begin());
  s.after = walk.position();
  for (int i = first_cell; i <= run.num_cells; ++i) {
    const PieceList::Position start = walk.position();
    if (!skip_block(walk)) {
      // At the end of the file the block is read as far as it goes.
      if (s.text.at_end()) {
        s.starts.push_back(start);
        s.ends_short = true;
      }
      return;
    }
    s.starts.push_back(start);
    s.after = walk.position();
  }
}

// Room before a stretch's fresh text for what the previous one carries over:
// mostly less than a block.
constexpr std::size_t kCarryRoom = std::size_t{64} << 10;

// Puts what `s` leaves after its whole blocks before the fresh text of
// `next`; when not one block of `s` was whole, `next` then holds twice as
// much.
void carry_into(const Stretch& s, Stretch& next, std::FILE* file, bool& file_ended) {
  const std::size_t keep = s.pieces.offset(s.after);
  const std::size_t carried = s.text.size() - keep;
  next.text.put_carry(s.text.data() + keep, carried);
  if (s.count() == 0) next.text.read_onto_end(file, carried, file_ended);
}

// The watershed-wide pesticide values, by which a later cell's line overrides
// an earlier one's.
std::array<float*, 6> pesticide_values(PESTICIDE_DATA& d) {
  return {&d.soil_half_life,    &d.water_solubility, &d.organic_carbon_sorption,
          &d.washoff_threshold, &d.washoff_share,    &d.foliar_half_life};
}

// Takes the watershed-wide pesticide values of the cells read, as reading
// their lines in file order would: each value from the last line that gives
// it. The notes are taken from the last back, until every value is known;
// whether a line gives a value shows by reading it over two different
// starting values (a value read is the same in both; a name is never empty).
void take_pesticide(Run& run, const std::vector<ShareOutcome>& outcomes, int last_share) {
  PESTICIDE_DATA taken = run.pesticide ? *run.pesticide : PESTICIDE_DATA();
  const std::array<float*, 6> into = pesticide_values(taken);
  bool name_known = false;
  std::array<bool, 6> known{};
  std::size_t left = known.size() + 1;
  bool any = false;
  for (int k = last_share; k >= 0 && left > 0; --k) {
    const std::vector<PesticideLines>& notes = outcomes[static_cast<std::size_t>(k)].pesticides;
    for (auto note = notes.rbegin(); note != notes.rend() && left > 0; ++note) {
      any = true;
      PESTICIDE_DATA zeros;
      PESTICIDE_DATA ones;
      for (float* v : pesticide_values(ones)) *v = 1;
      PESTICIDE_INFO unused;
      read_pesticide(*note, zeros, unused);
      read_pesticide(*note, ones, unused);
      if (!name_known && !zeros.name.empty()) {
        taken.name = zeros.name;
        name_known = true;
        --left;
      }
      const std::array<float*, 6> a = pesticide_values(zeros);
      const std::array<float*, 6> b = pesticide_values(ones);
      for (std::size_t v = 0; v < known.size(); ++v) {
        if (!known[v] && std::memcmp(a[v], b[v], sizeof(float)) == 0) {
          *into[v] = *a[v];
          known[v] = true;
          --left;
        }
      }
    }
  }
  if (any) run.pesticide = std::move(taken);
}

// Writes the progress lines of a read stretch and takes its pesticide lines
// up to a failed cell, where the run stops.
void finish_stretch(Run& run, const Stretch& s, const std::vector<ShareOutcome>& outcomes,
                    int shares) {
  int last = shares - 1;
  for (int k = 0; k < shares; ++k) {
    const ShareOutcome& o = outcomes[static_cast<std::size_t>(k)];
    std::fwrite(o.console.data(), 1, o.console.size(), run.trace.out);
    if (o.failed_cell != 0) {
      last = k;
      break;
    }
  }
  take_pesticide(run, outcomes, last);
  if (last < 0) return;
  const ShareOutcome& o = outcomes[static_cast<std::size_t>(last)];
  if (o.failed_cell == 0) return;
  // Later shares were read ahead of the failure; their records go back to
  // how they were made.
  const int i = o.failed_cell;
  for (int j = i + 1; j < s.first_cell + s.count(); ++j) {
    run.cells[static_cast<std::size_t>(j)] = COLLUMN_INFO();
  }
  if (o.memory_code != kNoFailure) stop_out_of_memory(run, o.memory_code, i);
  stop_with_message(run,
                    format_text("\nError: Data file [%s] ends before the block of cell "
                                "%d of %d is complete (cell number %d); the file "
                                "is incomplete\n",
                                run.names.data.c_str(), i, run.num_cells, run.cell(i).col_number));
}

// Reads every cell block, a stretch of the file at a time, in steps that
// overlap: the threads cut stretch k + 1 into line pieces; then they read the
// cells of stretch k into their records while this thread finds where the
// blocks of stretch k + 1 begin (the counts on a block's third line and the
// first characters of its entries decide its length), and one more thread
// reads stretch k + 2 from the file. The console and the first failure come
// out in file order.
void read_cells(Run& run, InputText& first_text, std::size_t from, std::FILE* file, bool file_ended,
                int threads, std::size_t chunk_bytes) {
  // This thread finds blocks, one reads the file and the others read cells;
  // a file that fits one stretch leaves the first two nothing to do.
  WorkerGroup group(first_text.at_end() ? threads : threads + 2);
  const int readers = std::max(group.size() - 2, 1);
  const int file_task = readers + 1;  // reads the file on meanwhile
  std::vector<ShareOutcome> outcomes(static_cast<std::size_t>(readers));
  Stretch stretches[3];
  std::swap(stretches[0].text, first_text);
  stretches[0].pieces.split(stretches[0].text.data(), from, stretches[0].text.size(),
                            stretches[0].text.at_end(), kDataLineChars, group);
  find_blocks(run, stretches[0], 1);
  if (stretches[0].more_cells(run)) {
    stretches[1].text.read_fresh(file, kCarryRoom, chunk_bytes, file_ended);
    carry_into(stretches[0], stretches[1], file, file_ended);
  }

  for (int k = 0;; ++k) {
    Stretch& s = stretches[k % 3];
    Stretch& next = stretches[(k + 1) % 3];
    Stretch& later = stretches[(k + 2) % 3];
    const bool has_next = s.more_cells(run);
    const std::size_t parts =
        has_next ? next.pieces.plan(next.text.data(), 0, next.text.size(), next.text.at_end(),
                                    kDataLineChars, static_cast<std::size_t>(readers))
                 : 0;
    const int count = s.count();
    const int shares = count == 0 ? 0 : std::clamp(count / kMinCellsPerWorker, 1, readers);
    std::latch cut(static_cast<std::ptrdiff_t>(parts));
    std::latch fresh(has_next ? 1 : 0);
    std::atomic<bool> out_of_memory{false};
    const auto step = [&](int task) {
      if (task == file_task) {
        if (!has_next) return;
        try {
          later.text.read_fresh(file, kCarryRoom, chunk_bytes, file_ended);
        } catch (const std::bad_alloc&) {
          out_of_memory = true;
        }
        fresh.count_down();
        return;
      }
      if (task == 0) {
        if (!has_next) return;
        try {
          cut.wait();
          if (out_of_memory) return;
          next.pieces.finish();
          find_blocks(run, next, s.first_cell + count);
          fresh.wait();
          if (!out_of_memory && next.more_cells(run)) carry_into(next, later, file, file_ended);
        } catch (const std::bad_alloc&) {
          out_of_memory = true;
        }
        // The other tasks still use `next` and `later`.
        cut.wait();
        fresh.wait();
        return;
      }
      const int share = task - 1;
      if (static_cast<std::size_t>(share) < parts) {
        try {
          next.pieces.split_part(static_cast<std::size_t>(share));
        } catch (const std::bad_alloc&) {
          out_of_memory = true;
        }
        cut.count_down();
      }
      if (share < shares) {
        const int a = static_cast<int>(static_cast<long long>(count) * share / shares);
        const int b = static_cast<int>(static_cast<long long>(count) * (share + 1) / shares);
        read_share(run, s.pieces, s.starts[static_cast<std::size_t>(a)], s.first_cell + a,
                   s.first_cell + b, outcomes[static_cast<std::size_t>(share)]);
      }
    };
    if (group.size() > file_task) {
      group.run(file_task + 1, step);
    } else {
      // Too few threads: the steps in turn, each before the one that needs it.
      for (int task = file_task; task >= 0; --task) step(task);
    }
    finish_stretch(run, s, outcomes, shares);
    if (out_of_memory) throw std::bad_alloc();
    if (!has_next) return;
  }
}

}  // namespace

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

void read_watershed(Run& run, std::FILE* data, const ReadOptions& options) {
  // The progress lines of the stretches go to the console stream directly,
  // after whatever the Trace still holds.
  run.trace.flush();
  const long long file_bytes = remaining_bytes(data);
  const std::size_t chunk_bytes =
      std::max(options.chunk_bytes > 0 ? options.chunk_bytes : kChunkBytes, kMinChunkBytes);
  int threads = options.threads;
  if (threads <= 0) {
    threads = default_thread_count(kMaxThreads);
    if (file_bytes >= 0)
      threads = static_cast<int>(std::min<long long>(threads, 1 + file_bytes / kBytesPerThread));
  }
  InputText text;
  bool file_ended = false;
  try {
    text.read_fresh(data, 0, chunk_bytes, file_ended);
  } catch (const std::bad_alloc&) {
    stop_out_of_memory(run, kMemCellTable, 0);
  }
  HeaderLines header(text);
  read_header(run, header);
  check_header(run, file_bytes);

  if (run.trace.a(1)) {
    for (int k = 1; k < kTableColumns; ++k) {
      run.verification.water[static_cast<std::size_t>(k)].total_cell_area =
          run.watershed.base_cell_area;
    }
  }

  create_cell_records(run, run.num_cells);
  try {
    read_cells(run, text, header.position(), data, file_ended, threads, chunk_bytes);
  } catch (const std::bad_alloc&) {
    // Only holding a very long block can exhaust the memory here.
    stop_out_of_memory(run, kMemCellTable, 0);
  }
  std::rewind(data);
}

}  // namespace stormcalc

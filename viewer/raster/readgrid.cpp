#include "raster/readgrid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

#include "raster/item_reader.h"
#include "raster/messages.h"
#include "raster/paths.h"
#include "raster/raster_access.h"
#include "raster/text_source.h"

namespace rillview {

namespace {

// Elevations in relief.out are stored in 1/100000 of the unit the viewer plots.
constexpr std::int32_t kReliefScale = 100000;
constexpr double kLargestCell = std::numeric_limits<float>::max();

enum class Form { text, binary };

struct Layout {
  Form form = Form::binary;
  bool one_byte = false;  // 1-byte values, else 4
  bool relief = false;    // elevation raster
  bool flow = false;      // flovec.dat: fills flow_grid too
};

Layout layout_of(const std::string& name) {
  Layout layout;
  if (ends_with_nocase(name, ".inp") || ends_with_nocase(name, ".dat") ||
      ends_with_nocase(name, "agbound.out")) {
    layout.form = Form::text;
  }
  layout.one_byte = ends_with_nocase(name, "bound.out") || ends_with_nocase(name, "netw.out") ||
                    ends_with_nocase(name, "flovec.out");
  layout.relief = ends_with_nocase(name, "relief.out");
  layout.flow = ends_with_nocase(name, "flovec.dat");
  return layout;
}

// Smallest positive and largest value of a run of values.
struct Extremes {
  double min = kNoPositiveValue;
  double max = kNoValue;
  void add(double v) {
    if (v > max) max = v;
    if (v > 0 && v < min) min = v;
  }
};

class GridReader {
 public:
  GridReader(RasterState& state, const Layout& layout, const RowProgress& progress,
             const ReadGridBlocks& blocks)
      : state_(state),
        layout_(layout),
        progress_(progress),
        blocks_(blocks),
        rows_(state.num_rows),
        cols_(state.num_cols) {}

  ReadGridStatus read_text(const std::string& path);
  ReadGridStatus read_binary(const std::string& path);

 private:
  bool grids_fit() const {
    return state_.value_grid.contains(cols_, rows_) &&
           (!layout_.flow || state_.flow_grid.contains(cols_, rows_));
  }
  // Row `row` is complete: fold its extremes in, let the form show it and yield, and tell whether
  // to go on.
  bool row_done(int row, const Extremes& extremes) {
    state_.raster_min = std::min(state_.raster_min, extremes.min);
    state_.raster_max = std::max(state_.raster_max, extremes.max);
    if (progress_ && !progress_(row)) state_.cancel_requested = true;
    return !state_.cancel_requested;
  }

  RasterState& state_;
  const Layout& layout_;
  const RowProgress& progress_;
  const ReadGridBlocks& blocks_;
  const int rows_;
  const int cols_;
};

ReadGridStatus GridReader::read_text(const std::string& path) {
  TextSource source(path);
  if (!source.is_open()) return ReadGridStatus::failed;
  NumberReader numbers(source);
  // The values come row by row while the grids hold columns: a band of rows is gathered in row
  // order and then written column by column, a cache line of each column at a time, instead of
  // one value per column page. The rows are reported once their band is in the grid.
  constexpr int kBandRows = 16;
  std::vector<float> band(static_cast<std::size_t>(cols_) * kBandRows);
  std::array<Extremes, kBandRows> extremes;
  for (int r0 = 1; r0 <= rows_; r0 += kBandRows) {
    const int n = std::min(kBandRows, rows_ - r0 + 1);
    for (int i = 0; i < n; ++i) {
      Extremes& e = extremes[static_cast<std::size_t>(i)];
      e = Extremes();
      float* row = band.data() + static_cast<std::size_t>(i) * cols_;
      for (int c = 0; c < cols_; ++c) {
        double number = 0;
        if (numbers.next(number) != NumberStatus::ok) return ReadGridStatus::failed;
        // The grid holds single precision; a value beyond its range is not a raster value.
        if (std::fabs(number) > kLargestCell) return ReadGridStatus::failed;
        row[c] = static_cast<float>(number);
        e.add(row[c]);
      }
    }
    // A handler run during the last band's reports may have re-dimensioned the grids.
    if (!grids_fit()) return ReadGridStatus::failed;
    for (int c = 1; c <= cols_; ++c) {
      const float* from = band.data() + (c - 1);
      float* values = state_.value_grid.column(c) + r0;
      for (int i = 0; i < n; ++i) values[i] = from[static_cast<std::size_t>(i) * cols_];
      if (layout_.flow) std::copy(values, values + n, state_.flow_grid.column(c) + r0);
    }
    for (int i = 0; i < n; ++i) {
      if (!row_done(r0 + i, extremes[static_cast<std::size_t>(i)]))
        return ReadGridStatus::cancelled;
    }
  }
  return ReadGridStatus::completed;
}

// Per-row extremes of a band, filled column segment by column segment.
struct BandExtremes {
  std::vector<float> lo;  // smallest positive value per row of the band; +inf when none
  std::vector<float> hi;  // largest value per row of the band; -inf when none
  void reset(int rows) {
    lo.assign(static_cast<std::size_t>(rows), std::numeric_limits<float>::infinity());
    hi.assign(static_cast<std::size_t>(rows), -std::numeric_limits<float>::infinity());
  }
  Extremes row(int i) const {
    Extremes e;
    const auto k = static_cast<std::size_t>(i);
    if (lo[k] < e.min) e.min = lo[k];
    if (hi[k] > e.max) e.max = hi[k];
    return e;
  }
};

std::uint32_t load_u32le(const unsigned char* b) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t v;
    std::memcpy(&v, b, sizeof v);
    return v;
  } else {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }
}

// Converts one column segment of n values into the grid column and the band's row extremes.
// Written without branches so that the compiler can vectorise it: this loop is the whole cost
// of a read once the file is in memory.
using ConvertSegment = void (*)(const unsigned char*, int, float*, float*, float*);

// Int(value / 100000) of a signed elevation: the quotient rounded down, also below sea level.
inline std::int32_t relief_units(std::int32_t raw) {
  const std::int32_t q = raw / kReliefScale;
  return q - (raw % kReliefScale < 0 ? 1 : 0);
}

// 4-byte values are signed 32-bit integers, as the terrain program writes them.
template <int kWidth, bool kRelief>
void convert_segment(const unsigned char* __restrict src, int n, float* __restrict dst,
                     float* __restrict lo, float* __restrict hi) {
  for (int i = 0; i < n; ++i) {
    const std::int32_t raw =
        kWidth == 1 ? std::int32_t{src[i]} : static_cast<std::int32_t>(load_u32le(src + 4 * i));
    const float v = static_cast<float>(kRelief ? relief_units(raw) : raw);
    dst[i] = v;
    hi[i] = v > hi[i] ? v : hi[i];
    lo[i] = v > 0.0f && v < lo[i] ? v : lo[i];
  }
}

ConvertSegment converter_for(const Layout& layout) {
  if (layout.one_byte) return convert_segment<1, false>;
  return layout.relief ? convert_segment<4, true> : convert_segment<4, false>;
}

ReadGridStatus GridReader::read_binary(const std::string& path) {
  const int w = value_width(layout_.one_byte);
  std::ifstream file;
  file.rdbuf()->pubsetbuf(nullptr, 0);  // our own blocks are large; no second copy
  file.open(path, std::ios::binary);
  if (!file.is_open()) return ReadGridStatus::failed;

  // The file must hold every value the counts call for; a short one is a damaged raster.
  file.seekg(0, std::ios::end);
  const std::int64_t size = static_cast<std::int64_t>(file.tellg());
  const std::int64_t needed = kRasterHeaderBytes + std::int64_t{w} * rows_ * cols_;
  if (!file || size < needed) return ReadGridStatus::failed;

  // The band aims at band_bytes, but its column segments are never shorter than
  // min_segment_bytes, so that the number of reads stays small on tall rasters.
  const std::int64_t row_bytes = std::int64_t{w} * cols_;
  std::int64_t band = std::max<std::int64_t>(1, blocks_.band_bytes / row_bytes);
  band = std::max(band, blocks_.min_segment_bytes / w);
  band = std::min<std::int64_t>(band, rows_);
  // When a band holds every row, whole columns lie back to back and are read several at once.
  const std::int64_t column_bytes = std::int64_t{w} * rows_;
  const int cols_per_read = band == rows_
                                ? static_cast<int>(std::clamp<std::int64_t>(
                                      blocks_.whole_column_read_bytes / column_bytes, 1, cols_))
                                : 1;

  const ConvertSegment convert = converter_for(layout_);
  std::vector<unsigned char> buffer;
  BandExtremes extremes;
  for (int r0 = 1; r0 <= rows_; r0 += static_cast<int>(band)) {
    const int n = static_cast<int>(std::min<std::int64_t>(band, rows_ - r0 + 1));
    if (!grids_fit()) return ReadGridStatus::failed;
    extremes.reset(n);
    const std::int64_t segment_bytes = std::int64_t{w} * n;
    for (int c0 = 1; c0 <= cols_; c0 += cols_per_read) {
      const int k = std::min(cols_per_read, cols_ - c0 + 1);
      const std::int64_t bytes = segment_bytes * k;
      buffer.resize(static_cast<std::size_t>(bytes));
      file.seekg(firstbyte(r0, c0, layout_.one_byte, rows_) - 1);
      file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(bytes));
      if (!file || file.gcount() != bytes) return ReadGridStatus::failed;
      for (int j = 0; j < k; ++j) {
        convert(buffer.data() + segment_bytes * j, n, state_.value_grid.column(c0 + j) + r0,
                extremes.lo.data(), extremes.hi.data());
      }
    }
    for (int i = 0; i < n; ++i) {
      if (!row_done(r0 + i, extremes.row(i))) return ReadGridStatus::cancelled;
    }
  }
  return ReadGridStatus::completed;
}

ReadGridOutcome failure(RasterState& state, const char* message) {
  state.raster_valid = false;
  state.cancel_requested = false;
  return {ReadGridStatus::failed, message};
}

}  // namespace

ReadGridOutcome readgrid(RasterState& state, const std::string& file_name,
                         const RowProgress& progress, const ReadGridBlocks& blocks) {
  state.raster_valid = true;
  if (file_name.empty()) return failure(state, kMsgNoFileName);
  if (state.num_rows <= 0 || state.num_cols <= 0) return failure(state, kMsgNoRowsCols);
  state.raster_min = kNoPositiveValue;
  state.raster_max = kNoValue;

  const Layout layout = layout_of(file_name);
  GridReader reader(state, layout, progress, blocks);
  const ReadGridStatus status =
      layout.form == Form::text ? reader.read_text(file_name) : reader.read_binary(file_name);
  switch (status) {
    case ReadGridStatus::completed:
      state.cancel_requested = false;
      return {};
    case ReadGridStatus::cancelled:
      state.raster_valid = false;
      state.cancel_requested = false;
      return {ReadGridStatus::cancelled, {}};
    case ReadGridStatus::failed:
      break;
  }
  return failure(state, kMsgBadRaster);
}

}  // namespace rillview

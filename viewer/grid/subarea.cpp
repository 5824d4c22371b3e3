/*
 * Looks up the subarea under a raster, composes its information lines and turns its flow vectors
 * into arrows for the display layer. A value in subwta.out carries both a channel number and a
 * type digit: the number selects the subarea, the digit picks the arrow colour. The layout chooses
 * a scale for the rectangle, and the arrows need that same scale to fall on its grid. Arrows are
 * handed over row by row through a callback, while errors come back as messages or a false result.
 */
#include "grid/subarea.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

#include "grid/flow_code.h"
#include "raster/kalvor_tables.h"
#include "raster/messages.h"
#include "raster/network_table.h"
#include "raster/numbers.h"
#include "raster/raster_access.h"
#include "raster/subwatershed_code.h"

namespace rillview {

namespace {

constexpr int kMaxRasterIndex = 32767;  // rows and columns are 16-bit counts

// A channel end of netw.tab as a raster row or column; nullopt when it cannot be one.
std::optional<int> raster_index(double value) {
  const long long v = integer_part(value);
  if (v < 0 || v > kMaxRasterIndex) return std::nullopt;
  return static_cast<int>(v);
}

constexpr int kAmorphTypes = 4;                   // type digits 0..3 of the Kalvor cell table
constexpr const char* kIndent = "             ";  // 13 blanks before the indented labels

struct TypeCell {
  std::string area;       // drainage area, ha, as written
  std::string elevation;  // as written (a click) or its integer part (amorphplot)
  std::string aspect;
};

}  // namespace

SubareaLookup lookup_subarea(const RasterState& state, int col, int row) {
  SubareaLookup lookup;
  if (col < 1 || row < 1 || col > state.num_cols || row > state.num_rows) {
    lookup.messages = {kMsgNetwReadError};  // beyond the raster is outside the watershed
    return lookup;
  }
  const std::string subwta = state.work_dir + "subwta.out";
  const auto s = getvalrec(subwta, firstbyte(state, row, col, false), false);
  if (!s) {
    lookup.messages = {unreadable_file_message(subwta)};
    return lookup;
  }
  const long long chindex = channel_of_code(static_cast<double>(*s));
  const auto channel = find_channel(state.work_dir, static_cast<double>(chindex));
  // An unknown channel gives two messages; a read error or a channel end outside 0..32767 gives
  // only the second of them.
  if (channel.status == LookupStatus::not_found) {
    lookup.messages = {kMsgChannelNotFound, kMsgNetwReadError};
    return lookup;
  }
  const ChannelRecord& r = channel.record;
  const auto usr = raster_index(r.chusr), usc = raster_index(r.chusc);
  const auto dsr = raster_index(r.chdsr), dsc = raster_index(r.chdsc);
  if (channel.status == LookupStatus::read_error || !usr || !usc || !dsr || !dsc) {
    lookup.messages = {kMsgNetwReadError};
    return lookup;
  }
  lookup.ok = true;
  lookup.chindex = integer_part(r.chindex);
  lookup.chusr = *usr;
  lookup.chusc = *usc;
  lookup.chdsr = *dsr;
  lookup.chdsc = *dsc;
  return lookup;
}

// Lines are built up as far as the data allow: with a nonzero grid_mode, or without reach or cell
// records, the caller gets the heading alone and complete is not set. Only an unreadable table
// adds a message.
SubareaInformation subarea_information(const std::string& work_dir, long long chindex,
                                       SubareaCaller caller, int grid_mode) {
  SubareaInformation info;
  const bool from_click = caller == SubareaCaller::click;
  const std::string c = std::to_string(chindex);
  if (from_click) {
    info.lines = {"  Kalvor Amorphous Subarea Information:", " ", "  Sub Area: " + c};
  } else {
    info.lines = {"  Kalvor Amorphous Cell Information:", "  ", "  Sub Area: " + c, "  "};
  }
  if (grid_mode != 0) return info;

  const auto reach = find_reach(work_dir, chindex);
  if (reach.status == LookupStatus::read_error) {
    info.message = unreadable_file_message(work_dir + "Kalvor_Reach.dat");
    return info;
  }
  if (!reach.found()) return info;
  const SubareaCells cells = read_subarea_cells(work_dir, chindex);
  if (cells.status == LookupStatus::read_error) {
    info.message = unreadable_file_message(work_dir + "Kalvor_Cell.dat");
    return info;
  }
  if (cells.status != LookupStatus::found) return info;

  double local = 0;
  std::array<std::optional<TypeCell>, kAmorphTypes> types;
  for (const CellRecord& cell : cells.cells) {
    // The area is added before the type is checked, so a cell whose digit lies outside 0..3 still
    // counts towards the local total.
    local += leading_number(cell.area_text);
    const long long t = type_of_code(static_cast<double>(cell.cell_id));
    if (t < 0 || t >= kAmorphTypes) continue;
    if (from_click) {
      // A second cell of the same type replaces the first here, though both areas are in the sum.
      types[t] = TypeCell{cell.area_text, cell.elevation_text, cell.aspect_text};
    } else {
      types[t] = TypeCell{cell.area_text, std::to_string(leading_integer(cell.elevation_text)),
                          std::to_string(leading_integer(cell.aspect_text))};
    }
  }
  // Rounds to one decimal: 12.36 becomes 12.41, then 124.1, 124 and 12.4, while 12.34 ends as
  // 12.3.
  info.local_area_ha = std::floor((local + 0.05) * 10) / 10;
  const ReachRecord& r = reach.record;
  info.lines.push_back("  Local Drainage Area(h): " + decimal_text(info.local_area_ha));
  info.lines.push_back("  Total Drainage Area(h): " + r.area_text);
  info.lines.push_back(" ");
  for (int t = 1; t <= 3; ++t) {
    const TypeCell cell = types[t].value_or(TypeCell{});  // a missing type prints empty
    // Cut to one decimal, not rounded: 103.47 gives 103.4.
    const double elevation = std::floor(leading_number(cell.elevation) * 10) / 10;
    info.lines.push_back("  Cell " + c + std::to_string(t) + " Drainage Area(h): " + cell.area);
    info.lines.push_back(std::string(kIndent) + "Average Elevation(m): " + decimal_text(elevation));
    info.lines.push_back(std::string(kIndent) + "Cell Aspect(deg): " + cell.aspect);
    info.lines.push_back(" ");
  }
  info.lines.push_back("  Reach ID: " + c);
  info.lines.push_back(std::string(kIndent) +
                       "Receiving Reach ID: " + std::to_string(r.receiving_id));
  info.lines.push_back(std::string(kIndent) + "Channel Length(m): " + r.length_text);
  info.lines.push_back(std::string(kIndent) +
                       "Channel Slope(m/m) : " + decimal_text(leading_number(r.slope_text)));
  info.lines.push_back(std::string(kIndent) + "Reach " + c +
                       " Outlet Elevation(m): " + r.elevation_text);
  info.complete = true;
  if (from_click) info.caption = "Local Area (h) = " + decimal_text(info.local_area_ha);
  return info;
}

Rgb subarea_colour(long long type_digit) {
  switch (type_digit) {
    case 1:
      return kSourceAreaColour;
    case 2:
      return kRightAreaColour;
    case 3:
      return kLeftAreaColour;
    default:
      return kChannelColour;
  }
}

// Goes down from 15 units per raster to the largest whole scale at which the longer side stays
// strictly below kAmorphScrollMax. A result of 0 means that even one unit per raster is too long.
// The product is formed in long long so that a large count cannot overflow.
int amorph_scale(int nrows, int ncols) {
  const long long longer = std::max(nrows, ncols);
  for (int m = 15; m >= 1; --m) {
    if (m * longer < kAmorphScrollMax) return m;
  }
  return 0;
}

AmorphLayout amorph_layout(int min_row, int max_row, int min_col, int max_col, double plot_width,
                           double plot_height) {
  AmorphLayout layout;
  layout.width = plot_width;
  layout.height = plot_height;
  const int nrows = max_row - min_row + 1;
  const int ncols = max_col - min_col + 1;
  if (nrows < 1 || ncols < 1) return layout;
  const int m = amorph_scale(nrows, ncols);
  layout.scale = m;
  if (m == 0) return layout;  // no positive step for the grid
  // A picture too small for the drawing grows to one unit more per raster: 60 columns at scale 8
  // need 480, so a width of 400 becomes 9 * 60 = 540.
  if (static_cast<double>(m) * ncols > layout.width) {
    layout.width = static_cast<double>(m + 1) * ncols;
    layout.widened = true;
  }
  if (static_cast<double>(m) * nrows > layout.height) {
    layout.height = static_cast<double>(m + 1) * nrows;
    layout.heightened = true;
  }
  const double right = static_cast<double>(m) * ncols + kAmorphOriginX;
  const double bottom = static_cast<double>(m) * nrows + kAmorphOriginY;
  for (int i = 0; i <= ncols; ++i) {
    const double x = kAmorphOriginX + static_cast<double>(i) * m;
    layout.grid.push_back({x, kAmorphOriginY, x, bottom});
  }
  for (int i = 0; i <= nrows; ++i) {
    const double y = kAmorphOriginY + static_cast<double>(i) * m;
    layout.grid.push_back({kAmorphOriginX, y, right, y});
  }
  return layout;
}

// An empty rectangle or a scale of 0 counts as success with nothing drawn; false means that
// subwta.out could not be opened or read. Rows of earlier bands have by then gone to row_drawn, so
// a caller that gets false may already hold part of the picture.
bool amorph_arrows(const RasterState& state, long long chindex, int min_row, int max_row,
                   int min_col, int max_col, int scale, const AmorphRowDrawn& row_drawn) {
  if (scale <= 0 || max_row < min_row || max_col < min_col) return true;
  std::ifstream subwta(state.work_dir + "subwta.out", std::ios::binary);
  if (!subwta) return false;
  // Only rasters inside both the raster and flow_grid have a code and a flow vector.
  const int first_col = std::max(min_col, 1);
  const int last_col =
      std::min({max_col, static_cast<int>(state.num_cols), state.flow_grid.max_col()});
  const int first_row = std::max(min_row, 1);
  const int last_row =
      std::min({max_row, static_cast<int>(state.num_rows), state.flow_grid.max_row()});
  // At least 1, because it divides the band size below even when the rectangle and the raster do
  // not overlap.
  const int band_cols = std::max(last_col - first_col + 1, 1);
  // Bands of rows, so a rectangle as large as the raster is read with one read per column and
  // band rather than one per value, and held a band at a time.
  constexpr std::size_t kBandBytes = std::size_t{16} << 20;
  // A band 1000 columns wide gets 16777216 / 4000 = 4194 rows; a very wide one still gets one row,
  // so the loop moves on.
  const int band_rows = static_cast<int>(
      std::max<std::size_t>(1, kBandBytes / (4 * static_cast<std::size_t>(band_cols))));
  const double m = scale;
  const int segments = static_cast<int>(std::floor(m / 5 + 1));
  std::vector<unsigned char> band;
  std::vector<Arrow> arrows;
  // Bands run over the requested rows, not just the readable ones, so that row_drawn is also
  // called for rows outside the raster, with an empty list.
  for (int band_first = min_row; band_first <= max_row; band_first += band_rows) {
    const int band_last = std::min(max_row, band_first + band_rows - 1);
    const int read_first = std::max(band_first, first_row);
    const int read_last = std::min(band_last, last_row);
    const int read_rows = read_last - read_first + 1;
    if (read_rows > 0 && first_col <= last_col) {
      band.assign(static_cast<std::size_t>(read_rows) * band_cols * 4, 0);
      for (int c = first_col; c <= last_col; ++c) {
        // The values of one column lie one after another in row order, so a single seek serves the
        // whole band; firstbyte counts from 1 and seekg from 0.
        subwta.seekg(firstbyte(state, read_first, c, false) - 1);
        subwta.read(reinterpret_cast<char*>(band.data()) +
                        static_cast<std::size_t>(c - first_col) * read_rows * 4,
                    static_cast<std::streamsize>(read_rows) * 4);
        if (!subwta) return false;
      }
    }
    for (int r = band_first; r <= band_last; ++r) {
      arrows.clear();
      const double ry = r - min_row + 1;
      for (int c = min_col; c <= max_col; ++c) {
        // When a band has no readable row, read_last is below read_first and this test skips each
        // raster, so the buffer is not indexed with contents left from an earlier band.
        if (r < read_first || r > read_last || c < first_col || c > last_col) continue;
        // The buffer holds column after column: with 100 rows read, the third column's fifth row
        // starts at (2 * 100 + 4) * 4 = 816.
        const unsigned char* b =
            band.data() +
            (static_cast<std::size_t>(c - first_col) * read_rows + (r - read_first)) * 4;
        // The bytes are joined lowest first whatever the machine's byte order; the last is widened
        // to unsigned before its shift, since a value of 128 or more would not fit a signed int.
        const std::uint32_t s =
            b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        if (channel_of_code(s) != chindex) continue;
        const int v = flow_code(state.flow_grid(c, r));
        const double rx = c - min_col + 1;
        const double dx = -kDirColOffset[v];
        const double dy = -kDirRowOffset[v];
        Arrow arrow;
        // Subtracting 0.5 puts both ends on raster centres: at scale 10, an arrow from the third
        // column starts at 25 and a step of 1 ends at 35, each plus the origin. The head then
        // begins halfway, at 30.
        arrow.line = {(rx - 0.5) * m + kAmorphOriginX, (ry - 0.5) * m + kAmorphOriginY,
                      (rx + dx - 0.5) * m + kAmorphOriginX, (ry + dy - 0.5) * m + kAmorphOriginY};
        arrow.head = {v, arrow.line.x1 + (arrow.line.x2 - arrow.line.x1) / 2,
                      arrow.line.y1 + (arrow.line.y2 - arrow.line.y1) / 2, segments};
        arrow.colour = subarea_colour(type_of_code(s));
        arrows.push_back(arrow);
      }
      if (row_drawn) row_drawn(r, max_col, arrows);
    }
  }
  return true;
}

}  // namespace rillview

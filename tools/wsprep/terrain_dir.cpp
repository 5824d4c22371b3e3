/*
 * Loads a terrain working directory into one TerrainDir and throws PrepError when its tables and
 * rasters contradict each other. The raster size from karvencnt.inp must come first, because the
 * binary rasters are read by it. The cell table comes next and is sorted by ID; a cell's position
 * in that list then joins the reach table, flowgraf.rpt and cell.out. The cell grid stores that
 * position plus one, so 0 means outside the watershed. Once everything is loaded, the outlets,
 * flow directions and receiving links are checked against each other, and the rasters per grid
 * cell are settled last.
 */
#include "terrain_dir.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

#include "flow_codes.h"
#include "prep_error.h"
#include "relief_scale.h"
#include "terrain_error.h"
#include "text_fields.h"

namespace wsprep {
namespace fs = std::filesystem;
namespace {

// karvencnt.inp items (counted from 1) the viewer reads, and the one this
// tool takes from the terrain generator when it agrees with the rasters.
constexpr int kItemPixelsPerCell = 7;
constexpr int kItemRows = 53;
constexpr int kItemCols = 61;
constexpr int kItemResolution = 88;
// With both sides held to this, a grid has at most 32767 x 32767 = 1073676289 rasters, which still
// fits a signed 32-bit number.
constexpr int kMaxRasterSide = 32767;

// Both Kalvor tables: six header lines, a seventh read and ignored.
constexpr int kTableHeaderLines = 7;
// The Kalvor tables are cut by column position, not by separators, so a value shifted by one
// column is read wrongly or refused.
constexpr int kFieldWidth = 8;

// The engine keys a cell as number x 1000 + subdivision code in 32 bits, and
// the outlet names one number more than the last cell.
constexpr uint32_t kMaxCellId = std::numeric_limits<int32_t>::max() / 1000 - 1;

// Takes a row and column counted from 0, as the grids do, and prints them counted from 1, as
// flowgraf.rpt does.
std::string where(int row, int col) {
  return "row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1);
}

// Fills the raster size and resolution of t. The rasters per cell go back only as a proposal,
// which settle_pixels_per_cell takes or overrules once the rasters are known.
void read_karvencnt(TerrainDir& t, int& pixels_item) {
  const fs::path path = t.dir / "karvencnt.inp";
  const std::string text = read_text(path);
  std::vector<std::string> items;
  // Items are numbered through the whole file, not within a line, so one item more or less on an
  // early line moves all the later ones.
  for (std::string_view line : split_lines(text))
    for (std::string& item : delimited_items(line)) items.push_back(std::move(item));
  auto item = [&](int k, const char* what) {
    if (static_cast<int>(items.size()) < k)
      throw PrepError(path.string() + ": holds " + std::to_string(items.size()) + " items; item " +
                      std::to_string(k) + " (" + what + ") is missing");
    const std::optional<double> v = to_number(items[k - 1]);
    if (!v)
      throw PrepError(path.string() + ": item " + std::to_string(k) + " (" + what + ") '" +
                      items[k - 1] + "' is not a number");
    return *v;
  };
  auto side = [&](int k, const char* what) {
    // The fraction is dropped before the range check: 3.9 counts as 3 and passes, 2.9 counts as 2
    // and is refused.
    const double v = std::trunc(item(k, what));
    if (v < 3 || v > kMaxRasterSide)
      throw PrepError(path.string() + ": item " + std::to_string(k) + " (" + what + ") is " +
                      show(v) + "; it must lie from 3 to " + std::to_string(kMaxRasterSide));
    return static_cast<int>(v);
  };
  t.nrows = side(kItemRows, "rows");
  t.ncols = side(kItemCols, "columns");
  t.raster_m = item(kItemResolution, "resolution in metres");
  // Written as a negation so that a NaN, for which the comparison is false, is refused too.
  if (!(t.raster_m > 0))
    throw PrepError(path.string() + ": item 88 (resolution in metres) is " + show(t.raster_m) +
                    "; it must be above 0");
  // 0 stands for no usable proposal. A missing or malformed item is no error here, and 0 can't be
  // taken by mistake because the accepted range starts at 1 or above.
  pixels_item = 0;
  if (static_cast<int>(items.size()) >= kItemPixelsPerCell)
    if (const auto p = to_number(items[kItemPixelsPerCell - 1]);
        p && *p >= 1 && *p <= 32767 && *p == std::trunc(*p))
      pixels_item = static_cast<int>(*p);
}

// Reads a binary raster (5 header bytes, then the values column by column)
// into a row-ordered grid through `put(index, value)`.
template <class Put>
void read_binary_raster(const TerrainDir& t, const char* name, int width, Put put) {
  const fs::path path = t.dir / name;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PrepError(path.string() + ": cannot be opened");
  const uint64_t rows = static_cast<uint64_t>(t.nrows), cols = static_cast<uint64_t>(t.ncols);
  // Counted in 64 bits. For example, 100 rows x 200 columns of 4-byte values need 5 + 80000 =
  // 80005 bytes; a longer file is accepted and its tail is not read.
  const uint64_t need = 5 + rows * cols * width;
  std::error_code ec;
  const uint64_t size = fs::file_size(path, ec);
  if (ec || size < need)
    throw PrepError(path.string() + ": " + std::to_string(ec ? 0 : size) + " bytes, but " +
                    std::to_string(t.nrows) + " rows x " + std::to_string(t.ncols) +
                    " columns of " + std::to_string(width) + "-byte values need " +
                    std::to_string(need));
  in.seekg(5);
  // Reads about 4 MiB of whole columns at a time, so the file is never held in memory as a whole.
  // With 1000 rows of 4-byte values a block is 4194304 / 4000 = 1048 columns; the tallest column
  // allowed, 131068 bytes, still leaves 32 columns to a block.
  const uint64_t block_cols = std::max<uint64_t>(1, (4u << 20) / (rows * width));
  std::vector<unsigned char> buf;
  for (uint64_t c0 = 0; c0 < cols; c0 += block_cols) {
    const uint64_t n = std::min(block_cols, cols - c0);
    buf.resize(n * rows * width);
    if (!in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size())))
      throw PrepError(path.string() + ": cannot be read");
    // Row by row through the block, so that the grid is written in order
    // while the block's columns are read in step.
    for (uint64_t r = 0; r < rows; ++r)
      for (uint64_t c = c0; c < c0 + n; ++c) {
        // The file runs down each column. With 1000 rows of 4-byte values, row 2 of the block's
        // column 3 (both from 0) starts at byte (3 x 1000 + 2) x 4 = 12008.
        const unsigned char* p = buf.data() + ((c - c0) * rows + r) * width;
        uint32_t v = p[0];
        // Lowest byte first, put together by shifts so that the result depends on neither the byte
        // order nor the alignment rules of the machine.
        if (width == 4) v |= uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        // The index is row-ordered whatever the file's order, so put can recover the row as index
        // / cols and the column as index % cols.
        put(r * cols + c, v);
      }
  }
}

// first_col counts from 1. A line that ends before the field gives an empty view, and one that
// ends inside it gives the part that is there.
std::string_view field(std::string_view line, int first_col) {
  const size_t at = static_cast<size_t>(first_col - 1);
  return at >= line.size() ? std::string_view() : trim(line.substr(at, kFieldWidth));
}

// Cell IDs of Kalvor_Cell.dat, in file order, with their lines.
std::vector<GridCell> read_cell_table(const TerrainDir& t) {
  const fs::path path = t.dir / "Kalvor_Cell.dat";
  const std::string text = read_text(path);
  const std::vector<std::string_view> lines = split_lines(text);
  std::vector<GridCell> cells;
  for (size_t i = kTableHeaderLines; i < lines.size(); ++i) {
    // The end mark is as long as the field, eight characters, and is compared untrimmed: it must
    // start in the first column, in any mix of case. Nothing after that line is read.
    std::string head(lines[i].substr(0, kFieldWidth));
    for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (head == "ws avg.:") break;
    if (trim(lines[i]).empty()) continue;
    const std::string_view id = field(lines[i], 1);
    const std::optional<double> v = to_number(id);
    // The comparison with trunc refuses fractions and also a NaN, which is unequal even to itself.
    // The range check keeps the cast below within 32 bits.
    if (!v || *v < 1 || *v > kMaxCellId || *v != std::trunc(*v))
      throw PrepError(path.string() + " line " + std::to_string(i + 1) + ": '" + std::string(id) +
                      "' is not a cell ID (a whole number from 1 to " + std::to_string(kMaxCellId) +
                      ")");
    GridCell c;
    c.id = static_cast<uint32_t>(*v);
    // Kept because the sort below loses the file order, while later messages still have to point
    // at the line.
    c.table_line = static_cast<int>(i + 1);
    cells.push_back(c);
  }
  if (cells.empty()) throw PrepError(path.string() + ": lists no cells");
  // Sorting brings equal IDs together for the check below. From here on a cell's position follows
  // its ID, not its place in the file.
  std::sort(cells.begin(), cells.end(),
            [](const GridCell& a, const GridCell& b) { return a.id < b.id; });
  for (size_t i = 1; i < cells.size(); ++i)
    if (cells[i].id == cells[i - 1].id)
      throw PrepError(path.string() + " line " + std::to_string(cells[i].table_line) + ": cell " +
                      std::to_string(cells[i].id) + " is listed again (first on line " +
                      std::to_string(cells[i - 1].table_line) + ")");
  return cells;
}

// Cell IDs are at most kMaxCellId, so a table by ID is small (at most 8.6 MB)
// and answers the lookup of every raster of cell.out at once.
class CellIndex {
 public:
  // Copies positions and keeps no reference to the list. Fields other than the ID may change
  // afterwards, but adding, removing or reordering cells makes the index wrong.
  explicit CellIndex(const std::vector<GridCell>& cells) {
    uint32_t top = 0;
    for (const GridCell& c : cells) top = std::max(top, c.id);
    pos_.assign(static_cast<size_t>(top) + 1, kAbsent);
    for (size_t i = 0; i < cells.size(); ++i) pos_[cells[i].id] = static_cast<uint32_t>(i);
  }
  // Position in the cell list, or npos.
  size_t find(double id) const {
    // The negated test also turns away a NaN, and the bound is tested before the number is used as
    // an index. With 12 as the highest ID the table has 13 entries, so 12 is looked up while 13
    // and 11.5 give npos.
    if (!(id >= 1) || id >= static_cast<double>(pos_.size()) || id != std::trunc(id)) return npos;
    const uint32_t p = pos_[static_cast<size_t>(id)];
    return p == kAbsent ? npos : p;
  }
  static constexpr size_t npos = static_cast<size_t>(-1);

 private:
  // Can't be mistaken for a position: IDs are distinct and limited to kMaxCellId, so the list is
  // far shorter than this.
  static constexpr uint32_t kAbsent = std::numeric_limits<uint32_t>::max();
  std::vector<uint32_t> pos_;
};

// Fills the reach fields of the cells already listed, finding each by its ID. The pass over all
// cells at the end makes the match one to one.
void read_reach_table(TerrainDir& t, const CellIndex& index) {
  const fs::path path = t.dir / "Kalvor_Reach.dat";
  const std::string text = read_text(path);
  const std::vector<std::string_view> lines = split_lines(text);
  for (size_t i = kTableHeaderLines; i < lines.size(); ++i) {
    if (trim(lines[i]).empty()) continue;
    const std::string at = path.string() + " line " + std::to_string(i + 1);
    auto number = [&](int col, const char* what) {
      const std::string_view f = field(lines[i], col);
      const std::optional<double> v = to_number(f);
      if (!v) throw PrepError(at + ": " + what + " '" + std::string(f) + "' is not a number");
      return *v;
    };
    // Fields are eight columns wide, so columns 17 to 32, between the receiving reach and the
    // length, are passed over.
    const double id = number(1, "reach ID");
    const double receiving = number(9, "receiving reach ID");
    const double length = number(33, "reach length");
    const double slope = number(41, "reach slope");
    const size_t pos = index.find(id);
    if (pos == CellIndex::npos)
      throw PrepError(at + ": reach " + show(id) + " is not a cell of Kalvor_Cell.dat");
    GridCell& c = t.cells[pos];
    if (c.reach_line)
      throw PrepError(at + ": reach " + show(id) + " is listed again (first on line " +
                      std::to_string(c.reach_line) + ")");
    // 0 means the reach leaves the watershed. Any other value must be a listed cell, because
    // check_cells follows these links without testing the lookup again.
    if (receiving != 0 && index.find(receiving) == CellIndex::npos)
      throw PrepError(at + ": reach " + show(id) + " drains into reach " + show(receiving) +
                      ", which does not exist");
    if (!(length >= 0) || !(slope >= 0))
      throw PrepError(at + ": reach " + show(id) + " has a negative length or slope");
    c.reach_line = static_cast<int>(i + 1);
    c.receiving = static_cast<uint32_t>(receiving);
    c.reach_length_m = length;
    c.reach_slope = slope;
  }
  for (const GridCell& c : t.cells)
    if (!c.reach_line)
      throw PrepError(path.string() + ": no reach for cell " + std::to_string(c.id) +
                      " (Kalvor_Cell.dat line " + std::to_string(c.table_line) + ")");
}

// Takes the file as one stream of numbers, so a record may run over a line end. line_of keeps the
// line of each number for the messages.
void read_flowgraf(TerrainDir& t, const CellIndex& index) {
  const fs::path path = t.dir / "flowgraf.rpt";
  const std::string text = read_text(path);
  std::vector<double> num;
  std::vector<int> line_of;
  const std::vector<std::string_view> lines = split_lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view rest = lines[i];
    while (!rest.empty()) {
      const size_t a = rest.find_first_not_of(" \t,");
      if (a == std::string_view::npos) break;
      rest.remove_prefix(a);
      // The last token of a line has no separator after it; the search then gives npos, which is
      // cut back to the length of the rest.
      const size_t b = std::min(rest.find_first_of(" \t,"), rest.size());
      const std::string_view token = rest.substr(0, b);
      const std::optional<double> v = to_number(token);
      if (!v)
        throw PrepError(path.string() + " line " + std::to_string(i + 1) + ": '" +
                        std::string(token) + "' is not a number");
      num.push_back(*v);
      line_of.push_back(static_cast<int>(i + 1));
      rest.remove_prefix(b);
    }
  }
  if (num.size() < 2)
    throw PrepError(path.string() + ": the grid start row and column are missing");
  if (num.size() == 2)
    throw PrepError(path.string() +
                    ": holds no grid-cell records, as in a project of amorphous subareas; only "
                    "the square-grid mode is supported yet");
  // Two start numbers and five per cell: three cells make 17 numbers, and 17 - 2 = 15 divides
  // evenly.
  if ((num.size() - 2) % 5 != 0)
    throw PrepError(path.string() + " line " + std::to_string(line_of.back()) +
                    ": the last grid-cell record is incomplete (5 numbers per cell)");
  // Kept counted from 1 as in the file, unlike the outlet rasters below, which are stored counted
  // from 0.
  t.grid_start_row = static_cast<int>(num[0]);
  t.grid_start_col = static_cast<int>(num[1]);
  if (num[0] < 1 || num[0] > t.nrows || num[1] < 1 || num[1] > t.ncols)
    throw PrepError(path.string() + ": the grid start (row " + show(num[0]) + ", column " +
                    show(num[1]) + ") lies outside the rasters");
  std::vector<int> record_line(t.cells.size(), 0);
  for (size_t k = 2; k < num.size(); k += 5) {
    const std::string at = path.string() + " line " + std::to_string(line_of[k]);
    const size_t pos = index.find(num[k]);
    if (pos == CellIndex::npos)
      throw PrepError(at + ": cell " + show(num[k]) + " is not a cell of Kalvor_Cell.dat");
    if (record_line[pos])
      throw PrepError(at + ": cell " + show(num[k]) + " has a second record (first on line " +
                      std::to_string(record_line[pos]) + ")");
    // A record is cell ID, grid row, grid column, outlet row, outlet column. The outlet is held
    // inside the rasters here because check_cells reads the grids at that place.
    const double orow = num[k + 3], ocol = num[k + 4];
    if (orow < 1 || orow > t.nrows || ocol < 1 || ocol > t.ncols || orow != std::trunc(orow) ||
        ocol != std::trunc(ocol) || num[k + 1] < 1 || num[k + 2] < 1 || num[k + 1] > 65535 ||
        num[k + 2] > 65535)
      throw PrepError(at + ": cell " + show(num[k]) +
                      " has its grid position or outlet raster outside the rasters");
    record_line[pos] = line_of[k];
    GridCell& c = t.cells[pos];
    c.grid_row = static_cast<int>(num[k + 1]);
    c.grid_col = static_cast<int>(num[k + 2]);
    c.outlet_row = static_cast<int>(orow) - 1;
    c.outlet_col = static_cast<int>(ocol) - 1;
  }
  // Repeated records were refused above, so this leaves exactly one record for each cell.
  for (size_t i = 0; i < t.cells.size(); ++i)
    if (!record_line[i])
      throw PrepError(path.string() + ": no record for Kalvor cell " +
                      std::to_string(t.cells[i].id) + " (Kalvor_Cell.dat line " +
                      std::to_string(t.cells[i].table_line) + ")");
}

// cell.out has to be read first, since whether a bad flow code matters depends on the raster lying
// in a cell.
void read_rasters(TerrainDir& t) {
  const size_t n = static_cast<size_t>(t.nrows) * t.ncols;
  const CellIndex index(t.cells);
  t.cell_of = terrain::Grid<uint32_t>(t.nrows, t.ncols, 0);
  read_binary_raster(t, "cell.out", 4, [&](size_t i, uint32_t v) {
    if (v == 0) return;
    const size_t pos = index.find(v);
    if (pos == CellIndex::npos)
      throw PrepError((t.dir / "cell.out").string() + ": " +
                      where(static_cast<int>(i / t.ncols), static_cast<int>(i % t.ncols)) +
                      " holds cell " + std::to_string(v) + ", which Kalvor_Cell.dat does not list");
    // Position plus one, so that 0 stays free for rasters outside the watershed; readers subtract
    // the one again.
    t.cell_of[i] = static_cast<uint32_t>(pos + 1);
  });
  t.flow = terrain::Grid<uint8_t>(t.nrows, t.ncols, 0);
  read_binary_raster(t, "flovec.out", 1, [&](size_t i, uint32_t v) {
    // An unknown code is an error only inside a cell. Outside the watershed it is stored as 0.
    if (v > 9 && t.cell_of[i])
      throw PrepError((t.dir / "flovec.out").string() + ": " +
                      where(static_cast<int>(i / t.ncols), static_cast<int>(i % t.ncols)) +
                      " holds the flow code " + std::to_string(v) + "; codes run from 1 to 9");
    t.flow[i] = static_cast<uint8_t>(v > 9 ? 0 : v);
  });
  // A signed number of 1/100000 m: land below sea level is negative.
  t.elev = terrain::Grid<float>(t.nrows, t.ncols, 0);
  // The bytes arrive as an unsigned number and must be turned signed before the division:
  // 4294867296 becomes -100000, which is -1 m.
  read_binary_raster(t, "relief.out", 4, [&](size_t i, uint32_t v) {
    t.elev[i] = static_cast<float>(static_cast<int32_t>(v) / terrain::kReliefUnitsPerMetre);
  });
  t.strahler = terrain::Grid<uint8_t>(t.nrows, t.ncols, 0);
  read_binary_raster(t, "netw.out", 1,
                     [&](size_t i, uint32_t v) { t.strahler[i] = static_cast<uint8_t>(v); });
  (void)n;
}

// Rasters per side of a grid cell: the generator's own item when the rasters
// agree with it, else the smallest side that puts every raster of cell.out
// into the grid row and column flowgraf.rpt gives its cell.
void settle_pixels_per_cell(TerrainDir& t, int pixels_item) {
  // The bounds below are monotone in the raster's offset, so each cell's
  // extreme rows and columns settle them; the rasters are gone through one
  // by one only to name the first that does not fit.
  struct Box {
    // Starts inverted so that the first raster sets both ends. A hi still at -1 marks a cell
    // without rasters, which the loop below skips.
    long long lo[2] = {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
    long long hi[2] = {-1, -1};
  };
  std::vector<Box> box(t.cells.size());
  for (int r = 0; r < t.nrows; ++r)
    for (int c = 0; c < t.ncols; ++c)
      if (const uint32_t k = t.cell_of.at(r, c)) {
        Box& b = box[k - 1];
        b.lo[0] = std::min<long long>(b.lo[0], r), b.hi[0] = std::max<long long>(b.hi[0], r);
        b.lo[1] = std::min<long long>(b.lo[1], c), b.hi[1] = std::max<long long>(b.hi[1], c);
      }
  // lo to hi is the range of sides that still fit. Each cell can only narrow it, for rows (a = 0)
  // and columns (a = 1) alike, and lo above hi means that no side fits.
  long long lo = 1, hi = std::numeric_limits<int>::max();
  for (size_t k = 0; k < box.size() && lo <= hi; ++k) {
    const GridCell& cell = t.cells[k];
    const long long start[2] = {t.grid_start_row, t.grid_start_col};
    const long long g[2] = {cell.grid_row - 1, cell.grid_col - 1};
    for (int a = 0; a < 2 && box[k].hi[a] >= 0; ++a) {
      const long long first = box[k].lo[a] + 1 - start[a], last = box[k].hi[a] + 1 - start[a];
      // A raster before the grid start fits no side at all, so the range is emptied outright.
      if (first < 0) {
        lo = hi + 1;
        break;
      }
      // A raster at offset off lies in grid row g, from 0, when g x P <= off < (g + 1) x P. For g
      // = 2 and offsets 20 to 29, lo becomes 29 / 3 + 1 = 10 and hi becomes 20 / 2 = 10, so P is
      // 10. For g = 0 the lower edge holds for any P, so only lo is moved.
      lo = std::max(lo, last / (g[a] + 1) + 1);
      if (g[a] > 0) hi = std::min(hi, first / g[a]);
    }
  }
  if (lo <= hi) {
    // Several sides can fit, for instance when all cells lie in the first grid row and column. The
    // generator's item then decides, and without a fitting one the smallest side is taken.
    t.pixels_per_cell = pixels_item >= lo && pixels_item <= hi ? pixels_item : static_cast<int>(lo);
    return;
  }
  // Reached only when no side fits. The same bounds are applied again raster by raster, and since
  // lo only rises and hi only falls, the raster where they cross is the first that can't be fitted
  // with those before it.
  lo = 1, hi = std::numeric_limits<int>::max();
  int bad_row = -1, bad_col = -1;
  for (int r = 0; r < t.nrows; ++r)
    for (int c = 0; c < t.ncols; ++c) {
      const uint32_t k = t.cell_of.at(r, c);
      if (!k) continue;
      const GridCell& cell = t.cells[k - 1];
      const long long offs[2] = {r + 1 - t.grid_start_row, c + 1 - t.grid_start_col};
      const long long g[2] = {cell.grid_row - 1, cell.grid_col - 1};
      for (int a = 0; a < 2; ++a) {
        // g P <= off < (g + 1) P
        if (offs[a] < 0) {
          lo = hi + 1;
        } else {
          lo = std::max(lo, offs[a] / (g[a] + 1) + 1);
          if (g[a] > 0) hi = std::min(hi, offs[a] / g[a]);
        }
      }
      if (lo > hi && bad_row < 0) bad_row = r, bad_col = c;
    }
  if (lo > hi)
    throw PrepError((t.dir / "cell.out").string() + ": the raster at " + where(bad_row, bad_col) +
                    " of cell " + std::to_string(t.cells[t.cell_of.at(bad_row, bad_col) - 1].id) +
                    " does not lie in the grid row and column that flowgraf.rpt gives the cell");
  t.pixels_per_cell = pixels_item >= lo && pixels_item <= hi ? pixels_item : static_cast<int>(lo);
}

// Needs the tables and the rasters loaded, and sets t.outlet.
void check_cells(TerrainDir& t) {
  std::vector<uint32_t> rasters(t.cells.size(), 0);
  for (uint32_t k : t.cell_of.v)
    if (k) ++rasters[k - 1];
  const CellIndex index(t.cells);
  size_t outlets = 0;
  for (size_t i = 0; i < t.cells.size(); ++i) {
    GridCell& c = t.cells[i];
    const std::string id = std::to_string(c.id);
    if (!rasters[i])
      throw PrepError((t.dir / "cell.out").string() + ": Kalvor cell " + id + " has no rasters");
    const uint32_t holder = t.cell_of.at(c.outlet_row, c.outlet_col);
    // holder is a position plus one, hence i + 1; 0 means the outlet raster lies in no cell.
    if (holder != i + 1)
      throw PrepError((t.dir / "flowgraf.rpt").string() + ": the outlet raster of cell " + id +
                      " (" + where(c.outlet_row, c.outlet_col) + ") lies " +
                      (holder ? "in cell " + std::to_string(t.cells[holder - 1].id) : "outside") +
                      " of cell.out");
    int tr = 0, tc = 0;
    // 0 covers each way out of the watershed: no step from the raster, a step off the grid, or a
    // step onto a raster of no cell. It must then match a receiving ID of 0.
    const uint32_t into =
        drains_to(t, c.outlet_row, c.outlet_col, tr, tc) ? t.cell_of.at(tr, tc) : 0;
    const uint32_t into_id = into ? t.cells[into - 1].id : 0;
    // The second test catches a reach that names itself as receiver while its outlet raster flows
    // on within the same cell; the IDs agree there, so the first test lets it through.
    if (into_id != c.receiving || into == i + 1)
      throw PrepError((t.dir / "Kalvor_Reach.dat").string() + " line " +
                      std::to_string(c.reach_line) + ": reach " + id + " drains into " +
                      (c.receiving ? "reach " + std::to_string(c.receiving) : "no reach") +
                      ", but flovec.out carries the outlet raster of cell " + id + " (" +
                      where(c.outlet_row, c.outlet_col) + ") " +
                      (into ? "into cell " + std::to_string(into_id) : "out of the watershed"));
    if (c.receiving == 0) {
      // The count is raised after the test: the first outlet passes and is recorded, and a second
      // one throws while t.outlet still names the first.
      if (outlets++)
        throw PrepError((t.dir / "Kalvor_Reach.dat").string() + " line " +
                        std::to_string(c.reach_line) + ": reach " + id +
                        " drains out of the watershed as well as reach " +
                        std::to_string(t.cells[t.outlet].id) + "; a watershed has one outlet");
      t.outlet = i;
    }
  }
  if (!outlets)
    throw PrepError((t.dir / "Kalvor_Reach.dat").string() +
                    ": no reach drains out of the watershed (receiving ID 0)");
  // Receiving links: every path must end at the outlet. Colours: 0 unseen,
  // 1 on the path being followed, 2 known to reach the outlet.
  std::vector<uint8_t> state(t.cells.size(), 0);
  // Colouring the outlet beforehand stops each walk there, so its receiving ID 0, which the index
  // doesn't hold, is never looked up.
  state[t.outlet] = 2;
  std::vector<size_t> path;
  for (size_t s = 0; s < t.cells.size(); ++s) {
    size_t at = s;
    // Stops at the first coloured cell. Each cell is followed only once, so the work grows with
    // the number of cells and not with the length of the paths.
    while (state[at] == 0) {
      state[at] = 1;
      path.push_back(at);
      at = index.find(t.cells[at].receiving);
    }
    // Earlier paths are already coloured 2, so meeting a 1 means this path has run into itself. If
    // the path is 5, 7, 8, 9 and 9 drains into 7, the message lists 7, 8, 9 and leaves out 5,
    // which only leads into the ring.
    if (state[at] == 1) {
      std::string ring;
      for (auto it = std::find(path.begin(), path.end(), at); it != path.end(); ++it)
        ring += (ring.empty() ? "" : ", ") + std::to_string(t.cells[*it].id);
      throw PrepError((t.dir / "Kalvor_Reach.dat").string() + ": the reaches of cells " + ring +
                      " drain into each other in a cycle");
    }
    for (size_t p : path) state[p] = 2;
    path.clear();
  }
}

// relief.tif's grid, which must be the rasters' own; none without the file.
void read_grid(TerrainDir& t) {
  // With an error code exists does not throw, so a file whose state can't be queried counts as
  // absent.
  std::error_code ec;
  if (!fs::exists(t.dir / "relief.tif", ec)) return;
  try {
    // A terrain error is passed on as a PrepError, so the reader reports a bad grid in the same
    // way as its other failures.
    t.grid = terrain::read_project_grid(t.dir);
  } catch (const terrain::TerrainError& e) {
    throw PrepError(e.what());
  }
  if (t.grid->rows != t.nrows || t.grid->cols != t.ncols)
    throw PrepError(t.grid->source.string() + ": " + std::to_string(t.grid->rows) + " rows x " +
                    std::to_string(t.grid->cols) + " columns, but karvencnt.inp has " +
                    std::to_string(t.nrows) + " x " + std::to_string(t.ncols));
}

}  // namespace

// Follows the flow code one raster on. True means only that the target lies on the grid, not that
// it belongs to a cell. Without a step the outputs stay untouched; for a step off the grid they
// are set but the result is false.
bool drains_to(const TerrainDir& t, int row, int col, int& to_row, int& to_col) {
  const int k = t.flow.at(row, col);
  if (!d8::is_step(k)) return false;
  to_row = row + d8::target_drow(k);
  to_col = col + d8::target_dcol(k);
  return t.flow.contains(to_row, to_col);
}

TerrainDir read_terrain_dir(const fs::path& dir) {
  TerrainDir t;
  t.dir = dir;
  if (!fs::is_directory(dir)) throw PrepError(dir.string() + ": not a directory");
  int pixels_item = 0;
  read_karvencnt(t, pixels_item);
  read_grid(t);
  t.cells = read_cell_table(t);
  // Stays valid through the calls below because they fill fields of t.cells in place and leave its
  // order alone.
  const CellIndex index(t.cells);
  read_flowgraf(t, index);
  read_reach_table(t, index);
  read_rasters(t);
  // Runs before the side is settled, so that each cell is known to have at least one raster to
  // bound it.
  check_cells(t);
  settle_pixels_per_cell(t, pixels_item);
  return t;
}

}  // namespace wsprep

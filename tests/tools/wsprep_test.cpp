// wsprep on small generated terrain projects: the watershed file it writes is
// read back line by line and checked against the project's own files and the
// default land tables, never against wsprep's code.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cell_terrain.h"
#include "dem.h"
#include "dem_fixtures.h"
#include "flow_codes.h"
#include "prep_error.h"
#include "prepare.h"
#include "project.h"
#include "synthetic_valley.h"
#include "text_fields.h"
#include "working_dir_reader.h"

namespace fs = std::filesystem;

namespace {

// Code k at (col, row) drains to (col - dc, row - dr).
using d8::kDc;
using d8::kDr;
// Runs wsprep::prepare on small generated projects and compares the watershed file, report, cell
// map and warnings with values worked out separately from the project's files and the default
// tables. read_watershed and read_project turn the two sides into comparable structures, keyed by
// cell number. The Wsprep fixture gives each test a new folder and project, and error_of runs the
// inputs that must be refused; WsprepLand adds a project on the map and land rasters in other
// coordinate systems. Runs with the default options write the same ws.dat, so a test with two runs
// has to read the first result before starting the second.
constexpr double kSquareMetresPerAcre = 4046.8564224;

// Needs a running test, because current_test_info() is null outside one. The process ID separates
// parallel runs of the same test.
fs::path own_folder(const std::string& name) {
  return fs::path(testing::TempDir()) /
         (name + "_" + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
          std::to_string(::getpid()));
}

// One model cell as the engine's reader takes it from the file.
struct ModelCell {
  long number = 0, division = 0, rec = 0, rec_division = 0, direction = 0;
  // land_slope packs two values: the bare-soil curve number times 1000, plus the slope in percent.
  // 86005.2 means curve number 86 and a slope of 5.2 %.
  double cn = 0, land_slope = 0;
  long shape = 0, slope_length = 0;
  double mannings = 0, k = 0, c = 0, p = 0, surface = 0;
  long cod = 0, soil_id = 0, fertilizer = 0, channel = 0;
  // The numbers of the block's later lines, without their labels. The soil vectors stay empty for
  // soil_id 5, and fert stays empty when fertilizer is 0.
  std::vector<double> soil1, soil2, fert, chan1, chan2, chan3;
  // Unique as long as the division has at most three digits: cell 12, division 310 gives 12310.
  // Comparing keys orders cells by number first and by division second.
  long key() const { return number * 1000 + division; }
};

// What read_watershed keeps of a file: the base cell's area in acres, the announced cell count,
// the storm line as text, and the cells in file order.
struct Watershed {
  double base_area = 0;
  long num_cells = 0;
  std::string storm;
  std::vector<ModelCell> cells;
};

// Reads numbers until the first word that is not one, after dropping a leading label if asked. A
// malformed line therefore comes back short, and the callers' size checks or at() expose it.
std::vector<double> nums(const std::string& line, bool label) {
  std::istringstream in(line);
  std::string word;
  if (label) in >> word;
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// Walks the file with one running line index, because the length of a cell block depends on codes
// inside it. Lines are fetched with at(), so a file that ends early throws and fails the test
// instead of being read past its end.
Watershed read_watershed(const fs::path& path) {
  const std::vector<std::string> lines = wd::lines(path);
  Watershed w;
  // The fifth line holds the base cell's area first and the number of model cells third.
  const std::vector<double> h5 = nums(lines.at(4), false);
  w.base_area = h5.at(0);
  w.num_cells = static_cast<long>(h5.at(2));
  w.storm = lines.at(5);
  size_t i = 6;
  for (long n = 0; n < w.num_cells; ++n) {
    ModelCell c;
    // Each initializer is finished before the next one starts, so the three increments take three
    // successive lines.
    const auto l1 = nums(lines.at(i++), false), l2 = nums(lines.at(i++), false),
               l3 = nums(lines.at(i++), false);
    EXPECT_EQ(l1.size(), 8u);
    EXPECT_EQ(l2.size(), 7u);
    EXPECT_EQ(l3.size(), 7u);
    c.number = static_cast<long>(l1[0]), c.division = static_cast<long>(l1[1]);
    c.rec = static_cast<long>(l1[2]), c.rec_division = static_cast<long>(l1[3]);
    c.direction = static_cast<long>(l1[4]), c.cn = l1[5], c.land_slope = l1[6];
    c.shape = static_cast<long>(l1[7]);
    c.slope_length = static_cast<long>(l2[0]), c.mannings = l2[1], c.k = l2[2], c.c = l2[3];
    c.p = l2[4], c.surface = l2[5], c.cod = static_cast<long>(l2[6]);
    c.soil_id = static_cast<long>(l3[0]), c.fertilizer = static_cast<long>(l3[1]);
    c.channel = static_cast<long>(l3[6]);
    // Soil code 5 marks a water cell, whose block has no soil lines. Reading them anyway would
    // take the channel lines for soil.
    if (c.soil_id != 5) {
      c.soil1 = nums(lines.at(i++), true);
      c.soil2 = nums(lines.at(i++), false);
    }
    // The fertilizer line exists only when the code is above 0.
    if (c.fertilizer > 0) c.fert = nums(lines.at(i++), true);
    c.chan1 = nums(lines.at(i++), true);
    c.chan2 = nums(lines.at(i++), false);
    c.chan3 = nums(lines.at(i++), false);
    // A cell with a channel has one more line. It is stepped over without being parsed, so that
    // the index stands at the next cell.
    if (c.channel > 0) ++i;
    w.cells.push_back(c);
  }
  // Ending exactly at the last line confirms that every optional line was judged rightly; one
  // misjudged block would leave the index off.
  EXPECT_EQ(i, lines.size()) << "lines after the last cell block";
  return w;
}

// A default table row by its key columns, the fields by column name.
using TableRow = wd::CsvRow;
// Expected values come from the table files in the source tree, so a changed default table changes
// the expectation with it.
std::vector<TableRow> read_table(const std::string& name) {
  return wd::csv_table(fs::path(RILL_SOURCE_DIR) / "examples/tables" / name).rows;
}

// Returns the first match, and an empty group accepts rows of any group. The result refers into
// rows, so the caller must keep that vector alive.
const TableRow& find_row(const std::vector<TableRow>& rows, const std::string& col,
                         const std::string& value, const std::string& group = "") {
  for (const TableRow& r : rows)
    if (r.at(col) == value && (group.empty() || r.at("group") == group)) return r;
  // A missing row is recorded as a failure, and the first row is returned so that the test can go
  // on. This needs a table with at least one row.
  ADD_FAILURE() << "no row " << col << "=" << value << " group " << group;
  return rows.front();
}

// Throws for a column the table lacks and for text that does not start with a number, which ends
// the test instead of comparing a made-up value.
double num(const TableRow& r, const char* col) {
  return std::stod(r.at(col));
}

// The project's own view of its cells.
struct Project {
  fs::path dir;
  int nrows = 0, ncols = 0;
  double raster_m = 0;
  // Both rasters are addressed by row and column from 1. cell holds the cell ID of every raster, 0
  // outside the watershed, and flovec holds its flow code.
  wd::Raster cell, flovec;
  struct Cell {
    // The cell's place in the grid of cells, then the raster through which it drains, in rows and
    // columns of rasters.
    long grid_row, grid_col, out_row, out_col;
  };
  std::map<long, Cell> cells;  // by cell ID, from flowgraf.rpt
};

Project read_project(const fs::path& dir) {
  Project p;
  p.dir = dir;
  // The items are indexed from 0 here, so at(87) is item 88, the raster side in metres.
  const std::vector<std::string> items = wd::items(dir / "karvencnt.inp");
  p.nrows = std::stoi(items.at(52));
  p.ncols = std::stoi(items.at(60));
  p.raster_m = std::stod(items.at(87));
  // The size must be known before this, since the rasters are read with the row and column counts
  // just taken. Cell IDs take 4 bytes each and flow codes 1.
  p.cell = wd::binary_raster(dir / "cell.out", p.nrows, p.ncols, 4);
  p.flovec = wd::binary_raster(dir / "flovec.out", p.nrows, p.ncols, 1);
  const std::vector<double> n = wd::numbers(wd::slurp(dir / "flowgraf.rpt"));
  // After two leading numbers come five for each cell: its ID, grid row and column, outlet row and
  // column. The bound drops an incomplete last record: 12 numbers give the records at 2 and 7, and
  // 11 give only the first.
  for (size_t k = 2; k + 4 < n.size(); k += 5)
    p.cells[static_cast<long>(n[k])] = {static_cast<long>(n[k + 1]), static_cast<long>(n[k + 2]),
                                        static_cast<long>(n[k + 3]), static_cast<long>(n[k + 4])};
  return p;
}

// The cell that the outlet raster of `id` drains into; 0 for outside.
long receiving_of(const Project& p, long id) {
  const Project::Cell& c = p.cells.at(id);
  // The raster's code is followed by subtracting its offsets. Code 6 flows east, so from row 10,
  // column 12 it leads to row 10, column 13.
  const int k = p.flovec.at(static_cast<int>(c.out_row), static_cast<int>(c.out_col));
  const int r = static_cast<int>(c.out_row) - kDr[k], col = static_cast<int>(c.out_col) - kDc[k];
  // Code 5 has no direction, and a step off the raster has left the project. Both must be caught
  // before the lookup; a raster inside the project but outside the watershed gives 0 through the
  // lookup itself.
  if (k == 5 || r < 1 || col < 1 || r > p.nrows || col > p.ncols) return 0;
  return p.cell.at(r, col);
}

// A division code gives one digit to each level of quartering, and its last digit other than 0
// sets the share. 300 is a quarter of the base cell, 320 a sixteenth and 321 a sixty-fourth; 0 is
// the whole cell.
double division_share(long code) {
  return code % 10 ? 1.0 / 64 : code % 100 ? 1.0 / 16 : code ? 1.0 / 4 : 1.0;
}

fs::path make_project(const fs::path& dir,
                      terrain::KalvorMode mode = terrain::KalvorMode::kSquareGrid, int rows = 48,
                      int cols = 40) {
  // The default 48 x 40 rasters in cells of 6 x 6 are relied on elsewhere: the refusal messages
  // quote the size, and a whole cell is taken to have 36 rasters.
  terrain::Settings s;
  s.mode = mode;
  s.pixels_per_cell = 6;
  s.threshold_ha = 3;
  terrain::write_project(terrain::build_project(terrain::synthetic_valley(rows, cols, 7), s), dir,
                         false);
  return dir;
}

// A project of any DEM, in the square grid of 6 x 6 rasters.
fs::path dem_project(const fs::path& dir, terrain::Dem dem, int cell = 6, double threshold = 3) {
  // Takes the DEM by value and moves it on, so a caller that passes a named DEM keeps its own copy
  // for later.
  terrain::Settings s;
  s.pixels_per_cell = cell;
  s.threshold_ha = threshold;
  terrain::write_project(terrain::build_project(std::move(dem), s), dir, false);
  return dir;
}

// A V-shaped valley without noise, draining south down its middle column
// with a fall of 2 m per 30 m raster; its sides fall 5 m per raster towards it.
terrain::Dem straight_valley(int rows, int cols) {
  terrain::Dem d;
  d.cellsize = 30;
  d.name = "straight valley";
  d.z = terrain::Grid<float>(rows, cols);
  // The channel lies at column cols / 2, counted from 0. With 48 x 41 rasters that is column 20,
  // and the north-west corner stands at 100 + 96 + 100 = 296 m.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      d.z.at(r, c) = static_cast<float>(100 + 2 * (rows - r) + 5 * std::abs(c - cols / 2));
  return d;
}

// A named row of a table of refused inputs: what it changes in the options
// and the exact message it stops with.
struct RefusalCase {
  const char* what;
  // Runs only when the row's turn comes, on options that are otherwise valid. The message is built
  // earlier, together with the table, so it cannot use anything that setup creates.
  std::function<void(wsprep::Options&)> setup;
  std::string message;
};

// The rows of a report, by column name.
std::vector<TableRow> read_report(const fs::path& path) {
  // A ragged row would put values under the wrong column names, so it fails here before any column
  // is compared.
  const wd::CsvTable t = wd::csv_table(path);
  EXPECT_EQ(t.ragged, 0u) << path << ": rows whose fields do not match the header";
  return t.rows;
}

// Gives every test an empty folder with a freshly generated project, so tests may damage the
// project's files without affecting one another.
class Wsprep : public testing::Test {
 protected:
  void SetUp() override {
    base = own_folder("wsprep");
    fs::remove_all(base);
    fs::create_directories(base);
    project = make_project(base / "project");
  }
  void TearDown() override { fs::remove_all(base); }
  // A run that succeeds as it stands, with one land use and one soil for the whole project. Tests
  // change single options from here; one that sets a raster clears the matching name first.
  wsprep::Options options(const fs::path& dir) const {
    wsprep::Options o;
    o.project = dir;
    o.out = base / "ws.dat";
    o.landuse = "row-crops";
    o.soil = "B";
    return o;
  }
  // The message of a refused run, which must leave no file behind.
  std::string error_of(const wsprep::Options& o) {
    // Stays empty when the run is not refused, so the caller's comparison fails. An exception of
    // another type is not caught and fails the test.
    std::string message;
    try {
      wsprep::prepare(o);
    } catch (const wsprep::PrepError& e) {
      message = e.what();
    }
    // This holds only if no file stood at o.out beforehand, so the function does not suit a test
    // that has already written one there.
    EXPECT_FALSE(fs::exists(o.out)) << "a refused run wrote " << o.out;
    // Output is built under names containing ".partial" beside its destination, and a refusal must
    // clean these up as well.
    for (const auto& e : fs::directory_iterator(o.out.parent_path()))
      EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos);
    return message;
  }
  fs::path base, project;
};

}  // namespace

// Checks the links between the cells three ways: each against the flow raster, then all together
// as a tree that ends at one outlet, and last the areas they add up to.
TEST_F(Wsprep, CellsDrainWhereTheFlowRasterTakesThemInOneTreeAndKeepTheArea) {
  const wsprep::Summary s = wsprep::prepare(options(project));
  const Watershed w = read_watershed(base / "ws.dat");
  const Project p = read_project(project);
  ASSERT_EQ(w.num_cells, static_cast<long>(w.cells.size()));
  EXPECT_EQ(s.model_cells, w.cells.size());

  // Keys ascend; every Kalvor cell is there, and its first piece takes the inflow.
  std::map<long, size_t> by_key;
  // emplace keeps the first division seen for a number. As the keys ascend, that is the smallest
  // one, and 0 for a whole cell.
  std::map<long, long> first_piece;
  for (size_t i = 0; i < w.cells.size(); ++i) {
    if (i) {
      EXPECT_LT(w.cells[i - 1].key(), w.cells[i].key());
    }
    by_key[w.cells[i].key()] = i;
    first_piece.emplace(w.cells[i].number, w.cells[i].division);
  }
  // Equal sets mean that no cell listed in flowgraf.rpt is lost on the way to the file and none is
  // invented.
  std::set<long> listed;
  for (const auto& [id, c] : p.cells) listed.insert(id);
  std::set<long> numbers;
  for (const ModelCell& c : w.cells) numbers.insert(c.number);
  EXPECT_EQ(numbers, listed);

  // A receiving key above this one names no cell of the file, which is how the outlet's link
  // leaves the watershed.
  const long last_key = w.cells.back().key();
  int outlets = 0;
  bool partial = false;
  for (const ModelCell& c : w.cells) {
    SCOPED_TRACE("cell " + std::to_string(c.number) + " " + std::to_string(c.division));
    partial |= c.division != 0;
    // Only the first piece of a split cell follows the flow raster; the others pass their water to
    // it.
    if (c.division != first_piece[c.number]) {
      EXPECT_EQ(c.rec, c.number);  // a further piece drains into the first
      EXPECT_EQ(c.rec_division, first_piece[c.number]);
      continue;
    }
    // The expected receiver is taken from the raster at the cell's outlet, independently of the
    // reach table.
    const long into = receiving_of(p, c.number);
    if (into == 0) {
      ++outlets;
      EXPECT_GT(c.rec * 1000 + c.rec_division, last_key);
      continue;
    }
    EXPECT_EQ(c.rec, into);
    EXPECT_EQ(c.rec_division, first_piece[into]);
    // Direction, clockwise from north, of the step between the grid cells.
    const long dr = p.cells.at(into).grid_row - p.cells.at(c.number).grid_row;
    const long dc = p.cells.at(into).grid_col - p.cells.at(c.number).grid_col;
    const int expected[3][3] = {{8, 1, 2}, {7, 0, 3}, {6, 5, 4}};
    ASSERT_LE(std::labs(dr) + std::labs(dc), 2);
    EXPECT_EQ(c.direction, expected[dr + 1][dc + 1]);
  }
  EXPECT_EQ(outlets, 1);
  // Without split cells the checks on further pieces above would pass without testing anything.
  EXPECT_TRUE(partial) << "the fixture should have cells at the watershed's edge";

  // Every cell reaches the outlet in fewer steps than there are cells.
  for (const ModelCell& c : w.cells) {
    // Follows the links from each cell until the key leaves the file. The step limit ends a walk
    // caught in a cycle: with 3 cells it stops at step 4, which the check after the loop rejects.
    long key = c.key();
    size_t steps = 0;
    while (key <= last_key && steps <= w.cells.size()) {
      const auto it = by_key.find(key);
      // A link to a number or division that has no block would otherwise be dereferenced as the
      // end iterator.
      ASSERT_NE(it, by_key.end()) << "cell " << c.number << " drains into a missing key " << key;
      const ModelCell& m = w.cells[it->second];
      key = m.rec * 1000 + m.rec_division;
      ++steps;
    }
    EXPECT_LE(steps, w.cells.size()) << "cycle through cell " << c.number;
  }

  // Areas: the pieces against the watershed rasters of cell.out.
  double cells = 0;
  // Every piece counts with its share of the base cell, so a sixteenth of an 8-acre cell adds half
  // an acre.
  for (const ModelCell& c : w.cells) cells += division_share(c.division) * w.base_area;
  size_t rasters = 0;
  for (uint32_t v : p.cell.v) rasters += v != 0;
  const double watershed = rasters * p.raster_m * p.raster_m / kSquareMetresPerAcre;
  // Cells on the watershed's edge are made up of quarters, sixteenths and sixty-fourths, so their
  // sum only approximates the raster area; 2 % is allowed.
  EXPECT_NEAR(cells, watershed, 0.02 * watershed);
  // A base cell is 6 x 6 rasters of 30 m, 32,400 square metres or about 8.006 acres. The small
  // tolerance covers the rounding in the file.
  EXPECT_NEAR(w.base_area, 36 * p.raster_m * p.raster_m / kSquareMetresPerAcre, 1e-5);
  EXPECT_NEAR(s.cell_acres, cells, 1e-3);
  EXPECT_NEAR(s.watershed_acres, watershed, 1e-6);
}

// With one land use and one soil, every cell must repeat the same two table rows. Terrain values
// differ between cells and are checked only for their range.
TEST_F(Wsprep, OneLandUseAndSoilTakeTheirTableRows) {
  wsprep::Options o = options(project);
  o.storm.rain_in = 2.5;
  o.storm.ei = 35;
  wsprep::prepare(o);
  const Watershed w = read_watershed(o.out);
  // Rain and energy differ from the other tests so that they can be recognised in the line. The
  // storm type II is not set here, so it comes from the options' defaults.
  EXPECT_EQ(w.storm, "II 35.000 0.0 2.500 0.800");
  const std::vector<TableRow> uses = read_table("landuse.csv"), soils = read_table("soil.csv");
  // The land-use row depends on the hydrologic group as well as on the name. Soil B is used with
  // the rows of group B.
  const TableRow& u = find_row(uses, "landuse", "row-crops", "B");
  const TableRow& soil = find_row(soils, "soil", "B");
  for (const ModelCell& c : w.cells) {
    SCOPED_TRACE("cell " + std::to_string(c.number));
    EXPECT_EQ(c.cn, num(u, "curve_number"));
    // Dividing by 1000 and cutting off the fraction takes the bare-soil curve number out of the
    // packed value; the next check requires that a positive slope is left over.
    EXPECT_EQ(std::trunc(c.land_slope / 1000), num(soil, "bare_curve_number"));
    EXPECT_GT(c.land_slope - 1000 * num(soil, "bare_curve_number"), 0);
    EXPECT_EQ(c.c, num(u, "c_factor"));
    EXPECT_EQ(c.p, num(u, "p_factor"));
    EXPECT_EQ(c.k, num(soil, "k_factor"));
    EXPECT_EQ(c.mannings, num(u, "overland_mannings"));
    EXPECT_EQ(c.surface, num(u, "surface_condition"));
    EXPECT_EQ(c.cod, num(u, "cod_factor"));
    EXPECT_EQ(c.soil_id, num(soil, "texture"));
    // Asserted, because the lines below index into the vector.
    ASSERT_EQ(c.soil1.size(), 4u);
    EXPECT_EQ(c.soil1[0], num(soil, "soil_n"));
    EXPECT_EQ(c.soil1[3], num(soil, "pore_water_p"));
    EXPECT_EQ(c.soil2.at(4), num(soil, "organic_matter"));
    ASSERT_EQ(c.fert.size(), 4u);
    EXPECT_EQ(c.fert[0], num(u, "n_fertilizer"));
    EXPECT_EQ(c.fert[3], num(u, "p_availability"));
    EXPECT_GE(c.slope_length, 1);
    EXPECT_GE(c.shape, 1);
    EXPECT_LE(c.shape, 3);
    EXPECT_TRUE(c.channel == 1 || c.channel == 2);
    EXPECT_GT(c.chan2.at(0), 0) << "channel length";
    EXPECT_GT(c.chan1.at(0), 0) << "channel width";
    EXPECT_GT(c.chan1.at(3), 0) << "channel depth";
  }
}

TEST_F(Wsprep, LandRastersGiveEachCellItsMajorityClass) {
  const Project p = read_project(project);
  // Land use: woods (7) on the left third, row crops (2) elsewhere, water (9)
  // in one column; soil: group A (1) above the middle row, D (4) below.
  auto grid = [&](const char* name, auto value) {
    // The stream closes when the lambda returns, so the raster is complete before wsprep opens it.
    std::ofstream f(base / name);
    // The grid has the project's own size and raster side, so the land raster lines up with it
    // raster for raster.
    f << "ncols " << p.ncols << "\nnrows " << p.nrows
      << "\nxllcorner 0\nyllcorner 0\ncellsize 30\nNODATA_value -9999\n";
    for (int r = 1; r <= p.nrows; ++r) {
      for (int c = 1; c <= p.ncols; ++c) f << value(r, c) << ' ';
      f << '\n';
    }
    return base / name;
  };
  // With 40 columns, woods fill 1 to 13 and water fills 35. With 48 rows, soil A fills 1 to 24 and
  // D fills 25 to 47, and the last row has no data.
  auto landuse = [&](int, int c) { return c <= p.ncols / 3 ? 7 : c == p.ncols - 5 ? 9 : 2; };
  auto soil = [&](int r, int) { return r <= p.nrows / 2 ? 1 : r == p.nrows ? -9999 : 4; };
  wsprep::Options o = options(project);
  // The default names have to go, as each kind of land data now comes from its raster.
  o.landuse.clear();
  o.soil.clear();
  o.landuse_raster = grid("landuse.asc", landuse);
  o.soil_raster = grid("soil.asc", soil);
  wsprep::prepare(o);
  const Watershed w = read_watershed(o.out);

  // Counts the classes in each cell. Soil rasters without data are left out, so the cells along
  // the last row take their soil from the rows above it.
  std::map<long, std::map<int, int>> uses, soils;
  for (int r = 1; r <= p.nrows; ++r)
    for (int c = 1; c <= p.ncols; ++c)
      if (const long id = p.cell.at(r, c)) {
        ++uses[id][landuse(r, c)];
        if (soil(r, c) > 0) ++soils[id][soil(r, c)];
      }
  // The map runs through the codes in ascending order and only a higher count replaces the best,
  // so a tie goes to the smaller code: 18 rasters each of 2 and 7 give 2.
  auto majority = [](const std::map<int, int>& m) {
    int best = 0, code = 0;
    for (const auto& [k, n] : m)
      if (n > best) best = n, code = k;
    return code;
  };
  const std::vector<TableRow> use_rows = read_table("landuse.csv");
  const std::vector<TableRow> soil_rows = read_table("soil.csv");
  std::set<std::string> seen;
  for (const ModelCell& c : w.cells) {
    SCOPED_TRACE("cell " + std::to_string(c.number));
    // The soil is settled first, because its group decides which of the land use's rows applies.
    const TableRow& s = find_row(soil_rows, "code", std::to_string(majority(soils[c.number])));
    const TableRow& u =
        find_row(use_rows, "code", std::to_string(majority(uses[c.number])), s.at("group"));
    seen.insert(u.at("landuse") + "/" + s.at("group"));
    EXPECT_EQ(c.cn, num(u, "curve_number"));
    EXPECT_EQ(c.c, num(u, "c_factor"));
    // A water cell is written with soil code 5 and no channel, so it has no soil lines and no
    // table soil to compare with.
    if (u.at("water") == "1") {  // a water cell
      EXPECT_EQ(c.soil_id, 5);
      EXPECT_EQ(c.channel, 0);
      EXPECT_TRUE(c.soil1.empty());
    } else {
      EXPECT_EQ(c.k, num(s, "k_factor"));
      EXPECT_EQ(std::trunc(c.land_slope / 1000), num(s, "bare_curve_number"));
    }
  }
  // Guards the fixture: were every cell of one class, the majority rule would not be tested.
  EXPECT_GE(seen.size(), 4u) << "the fixture should mix land uses and soils";
}

TEST_F(Wsprep, BadProjectsLandDataAndTablesAreRefusedByName) {
  // Works on a new copy of the project and returns its path, so the shared project stays whole for
  // the cases that follow. Only the first occurrence of the text is replaced.
  auto edit = [&](const std::string& file, const std::string& from, const std::string& to) {
    const fs::path copy = base / ("copy_" + std::to_string(::rand()));
    fs::copy(project, copy, fs::copy_options::recursive);
    std::string text = wd::slurp(copy / file);
    const size_t at = text.find(from);
    // If the text were missing, the case would run on an undamaged project and test nothing.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    std::ofstream(copy / file, std::ios::binary) << text;
    return copy;
  };
  auto file = [&](const std::string& name, const std::string& text) {
    std::ofstream(base / name) << text;
    return base / name;
  };
  // Index 8 is the ninth line, the number that the expected messages quote.
  const std::string reach_line = wd::lines(project / "Kalvor_Reach.dat").at(8);  // reach 2
  const std::string flowgraf_2 = wd::lines(project / "flowgraf.rpt").at(3);
  std::string landuse_header;
  // Takes the first line that begins with the column names, so anything above the header is passed
  // over.
  for (const std::string& line :
       wd::lines(fs::path(RILL_SOURCE_DIR) / "examples/tables/landuse.csv"))
    if (landuse_header.empty() && line.rfind("landuse,", 0) == 0) landuse_header = line;
  ASSERT_FALSE(landuse_header.empty());
  const std::string small_grid =
      "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 30\n1 1 1 1 1 1 1 1 1\n";

  // Each row damages one thing and names the start or core of the message that must result. The
  // setups run one at a time in the loop below, not while the table is built.
  const RefusalCase cases[] = {
      {"cell without a flowgraf record",
       [&](wsprep::Options& o) { o.project = edit("flowgraf.rpt", flowgraf_2 + "\n", ""); },
       "flowgraf.rpt: no record for Kalvor cell 2 (Kalvor_Cell.dat line 9)"},
      {"receiving reach that does not exist",
       [&](wsprep::Options& o) {
         // Reach and receiving reach are right-aligned fields of 8 characters each. Replacing the
         // first 16 and keeping the rest changes the link without shifting a later column.
         o.project =
             edit("Kalvor_Reach.dat", reach_line, "       2     999" + reach_line.substr(16));
       },
       "Kalvor_Reach.dat line 9: reach 2 drains into reach 999, which does not exist"},
      {"receiving reach against the flow raster",
       [&](wsprep::Options& o) {
         o.project =
             edit("Kalvor_Reach.dat", reach_line, "       2       1" + reach_line.substr(16));
       },
       "Kalvor_Reach.dat line 9: reach 2 drains into reach 1, but flovec.out carries the outlet "
       "raster of cell 2"},
      {"missing raster",
       [&](wsprep::Options& o) {
         // Replaces a quotation mark with itself: the call serves only to make an unchanged copy,
         // from which a raster is then removed.
         o.project = edit("karvencnt.inp", "\"", "\"");
         fs::remove(o.project / "relief.out");
       },
       "relief.out: cannot be opened"},
      {"amorphous project",
       [&](wsprep::Options& o) {
         o.project = make_project(base / "amorph", terrain::KalvorMode::kAmorphous);
       },
       "holds no grid-cell records, as in a project of amorphous subareas; only the square-grid "
       "mode is supported yet"},
      {"land raster of another size",
       [&](wsprep::Options& o) {
         o.landuse.clear();
         o.landuse_raster = file("small.asc", small_grid);
       },
       "small.asc: 3 rows x 3 columns, but the terrain project has 48 x 40"},
      {"land-use code without a table row",
       [&](wsprep::Options& o) {
         std::string g = "ncols 40\nnrows 48\nxllcorner 0\nyllcorner 0\ncellsize 30\n";
         // All 1,920 rasters carry the unknown code, but the message counts only the 1,712 inside
         // the watershed.
         for (int i = 0; i < 48 * 40; ++i) g += "42 ";
         o.landuse.clear();
         o.landuse_raster = file("codes.asc", g);
       },
       "codes.asc: code 42 (no row of landuse.csv has it) on 1,712 rasters of the watershed"},
      {"report over the watershed file",
       [&](wsprep::Options& o) { o.report = base / "." / "ws.dat"; },
       "--report " + (base / "." / "ws.dat").string() + ": is the watershed file of --out"},
      {"report over a file of the project",
       [&](wsprep::Options& o) { o.report = project / "flowgraf.rpt"; },
       "--report " + (project / "flowgraf.rpt").string() + ": is a file of the terrain project " +
           project.string()},
      {"report that is a directory", [&](wsprep::Options& o) { o.report = project; },
       "--report " + project.string() + ": exists and is not a regular file"},
      {"unknown land use", [&](wsprep::Options& o) { o.landuse = "orchard"; },
       "--landuse 'orchard' is not a land use of landuse.csv; its land uses are fallow, "
       "row-crops"},
      {"table without a column",
       [&](wsprep::Options& o) {
         // The file's name says nothing of its kind, so the columns present have to mark it as a
         // land-use table before the missing one can be reported.
         o.tables = {file("t.csv", "landuse,code,group,curve_number\nx,1,B,70\n")};
       },
       "t.csv line 1: no column 'c_factor'"},
      {"table with a non-number",
       [&](wsprep::Options& o) {
         // The curve number is written with the letter O. A reader that stopped at the first bad
         // character would take it for 7.
         o.tables = {file("t.csv", landuse_header + "\nx,1,B,7O,0.1,1,0,0.1,40,0,0,0,0,0,s\n")};
       },
       "t.csv line 2, column curve_number: '7O' is not a number"},
      {"curve number above 100",
       [&](wsprep::Options& o) {
         o.tables = {file("t.csv", landuse_header + "\nx,1,B,120,0.1,1,0,0.1,40,0,0,0,0,0,s\n")};
       },
       "t.csv line 2, column curve_number: curve number 120 is outside 1..100"},
      {"soil table with a curve number of 0",
       [&](wsprep::Options& o) {
         o.tables = {file("s.csv",
                          "soil,code,group,texture,k_factor,bare_curve_number,soil_n,soil_p,"
                          "pore_water_n,pore_water_p,n_runoff_extraction,p_runoff_extraction,"
                          "n_leach_extraction,p_leach_extraction,organic_matter\n"
                          "B,2,B,2,0.3,0,0,0,0,0,0,0,0,0,3\n")};
       },
       "s.csv line 2, column bare_curve_number: curve number 0 is outside 1..100"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from fresh options keeps one case's changes out of the next.
    wsprep::Options o = options(project);
    c.setup(o);
    const std::string message = error_of(o);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  // The watershed file is no more allowed over a file of the project.
  wsprep::Options o = options(project);
  // error_of cannot be used here, because it expects no file at the output's path and this one
  // belongs to the project.
  o.out = project / "cell.out";
  const std::string cells = wd::slurp(o.out);
  // The inner handler checks the text and throws again. A run that is not refused and a run
  // refused with other words therefore both fail.
  EXPECT_THROW(
      {
        try {
          wsprep::prepare(o);
        } catch (const wsprep::PrepError& e) {
          EXPECT_EQ(
              std::string(e.what()),
              "--out " + o.out.string() + ": is a file of the terrain project " + project.string());
          throw;
        }
      },
      wsprep::PrepError);
  // The raster must be byte for byte what it was, so the refusal has to come before the file is
  // opened for writing.
  EXPECT_EQ(wd::slurp(o.out), cells);
}

// A project of another generator may lack the georeferenced relief.tif: its
// watershed file is written all the same, without the map of its cells.
TEST_F(Wsprep, AProjectWithoutReliefTifGetsItsInputWithoutACellMap) {
  const fs::path copy = base / "no_relief";
  fs::copy(project, copy, fs::copy_options::recursive);
  fs::remove(copy / "relief.tif");
  const wsprep::Summary with = wsprep::prepare(options(project));
  // The map's name comes from the output's: ws.dat gives ws.cells.tif in the same folder.
  EXPECT_EQ(with.cell_map, base / "ws.cells.tif");
  EXPECT_TRUE(fs::exists(with.cell_map));
  // Both runs write to the same place. Without this removal the last check would find the first
  // run's map.
  fs::remove(with.cell_map);
  const wsprep::Summary without = wsprep::prepare(options(copy));
  EXPECT_TRUE(without.cell_map.empty());
  EXPECT_TRUE(fs::exists(base / "ws.dat"));
  EXPECT_FALSE(fs::exists(base / "ws.cells.tif"));
}

TEST_F(Wsprep, ReceivingLinksInACycleAreRefused) {
  // A cell a draining into b, b not the outlet: b's outlet moved to one of its
  // rasters beside a and turned into a, with its reach, so that a and b drain
  // into each other.
  const Project p = read_project(project);
  long a = 0, b = 0;
  // Looks for a cell whose receiver has a receiver of its own. The test for 0 comes first because
  // receiving_of throws for an ID that is not in the map.
  for (const auto& [id, c] : p.cells)
    if (const long into = receiving_of(p, id); into && receiving_of(p, into)) {
      a = id, b = into;
      break;
    }
  ASSERT_NE(a, 0);
  int row = 0, col = 0, code = 0;
  // Finds a raster of b from which some flow code k leads straight into a. The loops stop at the
  // first hit, since code then differs from 0.
  for (int r = 1; r <= p.nrows && !code; ++r)
    for (int c = 1; c <= p.ncols && !code; ++c)
      if (p.cell.at(r, c) == b)
        for (int k = 1; k <= 9 && !code; ++k) {
          const int tr = r - kDr[k], tc = c - kDc[k];
          // The bounds are tested before the lookup, because a raster at the edge has neighbours
          // outside the grid.
          if (k != 5 && tr >= 1 && tc >= 1 && tr <= p.nrows && tc <= p.ncols &&
              p.cell.at(tr, tc) == a)
            row = r, col = c, code = k;
        }
  ASSERT_NE(code, 0);
  std::string flovec = wd::slurp(project / "flovec.out");
  // The rasters follow 5 leading bytes, column by column. With 48 rows, row 3 of column 2 lies at
  // 5 + 48 + 2 = 55.
  flovec[5 + static_cast<size_t>(col - 1) * p.nrows + (row - 1)] = static_cast<char>(code);
  std::ofstream(project / "flovec.out", std::ios::binary) << flovec;

  // The outlet position has to move together with the flow code, as b's receiver is read at its
  // outlet raster. Grid row and column stay as they were.
  std::string flowgraf;
  for (const std::string& line : wd::lines(project / "flowgraf.rpt")) {
    const std::vector<double> n = wd::numbers(line);
    // Only a line of exactly five numbers is a cell record, so a heading with the same first
    // number is copied unchanged.
    if (n.size() == 5 && n[0] == b) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%8ld %6.0f %6.0f %6d %6d", b, n[1], n[2], row, col);
      flowgraf += buf;
    } else {
      flowgraf += line;
    }
    flowgraf += "\n";
  }
  std::ofstream(project / "flowgraf.rpt", std::ios::binary) << flowgraf;
  // The reach table must name the same receiver as the flow raster. Otherwise the run would stop
  // at that disagreement and not reach the cycle.
  std::string reach;
  for (const std::string& line : wd::lines(project / "Kalvor_Reach.dat")) {
    char id[16];
    std::snprintf(id, sizeof id, "%8ld", b);
    if (line.rfind(id, 0) == 0) {
      std::snprintf(id, sizeof id, "%8ld", a);
      // Characters 9 to 16 hold the receiving reach; everything before and after them is kept.
      reach += line.substr(0, 8) + id + line.substr(16) + "\n";
    } else {
      reach += line + "\n";
    }
  }
  std::ofstream(project / "Kalvor_Reach.dat", std::ios::binary) << reach;

  const std::string message = error_of(options(project));
  auto cycle = [&](long x, long y) {
    return "Kalvor_Reach.dat: the reaches of cells " + std::to_string(x) + ", " +
           std::to_string(y) + " drain into each other in a cycle";
  };
  // A cycle has no first member, so the message may begin with either cell.
  EXPECT_TRUE(message.find(cycle(a, b)) != std::string::npos ||
              message.find(cycle(b, a)) != std::string::npos)
      << message;
}

namespace {

// A class of every project raster (row, column from 1), or no data.
using Classes = std::function<std::optional<double>(int row, int col)>;

// A terrain project on the map (UTM zone 15N, 30 m rasters), and land rasters
// written over it in other coordinate systems and resolutions: each pixel
// takes the class of the project raster under its centre. A project raster's
// centre lies 15 m inside its edges and at most half a pixel's diagonal from
// the centre of the land pixel it falls in, so with pixels under 20 m it
// samples its own class, whatever the warp.
class WsprepLand : public Wsprep {
 protected:
  static constexpr double kX0 = 500000, kY0 = 4100000;  // north-west corner, UTM m
  // EPSG codes: UTM zone 15N and the Albers projection in metres, and longitude and latitude in
  // degrees. The pixel size given to land() is in the unit of the system chosen.
  static constexpr int kUtm = 32615, kAlbers = 5070, kLonLat = 4326;
  // As 0 marks missing data, no class used in these tests may have the code 0.
  static constexpr double kNoData = 0;

  void SetUp() override {
    // Must come first, as it creates the folder that the files below are written to.
    Wsprep::SetUp();
    fixture::Raster dem = fixture::valley(48, 40);
    // The six geotransform figures are west edge, pixel width, row skew, north edge, column skew
    // and pixel height. The height is negative because rows run southwards.
    dem.gt = {kX0, 30, 0, kY0, 0, -30};
    dem.epsg = kUtm;
    fixture::write(dem, base / "dem.tif", "GTiff");
    terrain::Settings s;
    s.pixels_per_cell = 6;
    s.threshold_ha = 3;
    // The DEM goes through a GeoTIFF so that the project takes on its coordinate system, which
    // warping a land raster needs.
    terrain::write_project(
        terrain::build_project(terrain::read_dem((base / "dem.tif").string()), s), base / "geo",
        false);
    geo = read_project(base / "geo");
  }

  struct Extent {
    double x0, y0, x1, y1;  // west, south, east, north in the raster's coordinates
  };

  // Writes the GeoTIFF `name` in EPSG `epsg` with square pixels of `pixel`
  // (its units) over `extent`, by default the project's with a margin.
  fs::path land(const std::string& name, int epsg, double pixel, const Classes& classes,
                std::optional<Extent> extent = {}) const {
    // Sets up transformations in both directions: one places the project's corners in the new
    // system, the other brings each pixel's centre back to the project.
    OGRSpatialReferenceH utm = OSRNewSpatialReference(nullptr),
                         own = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(utm, kUtm);
    OSRImportFromEPSG(own, epsg);
    // Puts x, easting or longitude, first. Without it GDAL follows the authority's order, latitude
    // before longitude for EPSG 4326, and the coordinates would be swapped.
    OSRSetAxisMappingStrategy(utm, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(own, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH to_own = OCTNewCoordinateTransformation(utm, own);
    OGRCoordinateTransformationH to_utm = OCTNewCoordinateTransformation(own, utm);
    if (!extent) {
      // Three project rasters. A projection turns and bends the project's edges, so the box around
      // the four transformed corners gets some room to spare.
      const double m = 90;  // margin, m
      double x[4] = {kX0 - m, kX0 + geo.ncols * 30 + m, kX0 - m, kX0 + geo.ncols * 30 + m};
      double y[4] = {kY0 + m, kY0 + m, kY0 - geo.nrows * 30 - m, kY0 - geo.nrows * 30 - m};
      EXPECT_TRUE(OCTTransform(to_own, 4, x, y, nullptr));
      extent = Extent{*std::min_element(x, x + 4), *std::min_element(y, y + 4),
                      *std::max_element(x, x + 4), *std::max_element(y, y + 4)};
    }
    fixture::Raster r;
    // Rounded up so that the last column still covers the east edge: 1,210 m in pixels of 20 m
    // needs 61 of them.
    r.cols = static_cast<int>(std::ceil((extent->x1 - extent->x0) / pixel));
    r.rows = static_cast<int>(std::ceil((extent->y1 - extent->y0) / pixel));
    r.gt = {extent->x0, pixel, 0, extent->y1, 0, -pixel};
    r.epsg = epsg;
    r.nodata = kNoData;
    for (int i = 0; i < r.rows; ++i)
      for (int j = 0; j < r.cols; ++j) {
        // The centre decides the pixel's class, hence the half pixel.
        double x = extent->x0 + (j + 0.5) * pixel, y = extent->y1 - (i + 0.5) * pixel;
        EXPECT_TRUE(OCTTransform(to_utm, 1, &x, &y, nullptr));
        // floor, not a plain cast: a point 10 m north of the edge gives -0.33, which must become
        // row 0 and count as outside. Cut towards zero, it would fall in row 1.
        const int row = static_cast<int>(std::floor((kY0 - y) / 30)) + 1;
        const int col = static_cast<int>(std::floor((x - kX0) / 30)) + 1;
        const bool on = row >= 1 && col >= 1 && row <= geo.nrows && col <= geo.ncols;
        // classes is asked only for rasters inside the project, so its functions may look up cells
        // without checking bounds.
        const std::optional<double> v = on ? classes(row, col) : std::nullopt;
        r.z.push_back(static_cast<float>(v.value_or(kNoData)));
      }
    OCTDestroyCoordinateTransformation(to_own);
    OCTDestroyCoordinateTransformation(to_utm);
    OSRRelease(utm);
    OSRRelease(own);
    fixture::write(r, base / name, "GTiff");
    return base / name;
  }

  // Watershed rasters (row, column from 1) for which `pick` holds.
  size_t rasters(const std::function<bool(int, int)>& pick) const {
    // Adds 1 for each raster that belongs to some cell and satisfies pick, so the expected
    // messages count within the watershed only.
    size_t n = 0;
    for (int r = 1; r <= geo.nrows; ++r)
      for (int c = 1; c <= geo.ncols; ++c) n += geo.cell.at(r, c) && pick(r, c);
    return n;
  }

  // The most frequent class of every cell's rasters with data; ties to the smaller.
  std::map<long, int> majorities(const Classes& classes) const {
    // A cell without any data gets no entry, and looking it up with at() in the result throws.
    std::map<long, std::map<int, int>> counts;
    for (int r = 1; r <= geo.nrows; ++r)
      for (int c = 1; c <= geo.ncols; ++c)
        if (const long id = geo.cell.at(r, c))
          if (const std::optional<double> v = classes(r, c)) ++counts[id][static_cast<int>(*v)];
    std::map<long, int> out;
    for (const auto& [id, m] : counts) {
      // Starting from 0, only a strictly higher count wins. With the codes in ascending order,
      // that settles a tie for the smaller one.
      int best = 0;
      for (const auto& [code, n] : m)
        if (n > best) best = n, out[id] = code;
    }
    return out;
  }

  // A cell of 36 rasters.
  long whole_cell() const {
    // A whole cell has all of its 6 x 6 rasters inside the watershed. The lowest-numbered cell is
    // passed over even when it is whole.
    std::map<long, int> n;
    for (uint32_t id : geo.cell.v)
      if (id) ++n[id];
    for (const auto& [id, count] : n)
      if (count == 36 && id != n.begin()->first) return id;
    ADD_FAILURE() << "no whole cell";
    return 0;
  }

  // The first raster (row * 1000 + column) of every cell of at least 12
  // rasters but `except`: one missing raster leaves such a cell its class.
  std::set<int> first_rasters(long except) const {
    // The scan goes row by row, so the first raster of each list is the cell's northernmost, and
    // the westernmost in that row. Row 7, column 12 is stored as 7012.
    std::map<long, std::vector<int>> of;
    for (int r = 1; r <= geo.nrows; ++r)
      for (int c = 1; c <= geo.ncols; ++c)
        if (const long id = geo.cell.at(r, c)) of[id].push_back(r * 1000 + c);
    std::set<int> out;
    for (const auto& [id, list] : of)
      if (id != except && list.size() >= 12) out.insert(list.front());
    return out;
  }

  // "R rows x C columns" of a raster file.
  static std::string size_of(const fs::path& path) {
    // The size of a warped raster follows from the transformation, so the expected message reads
    // it from the file instead of assuming it.
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    EXPECT_NE(ds, nullptr) << path;
    // The check above records a failure but does not stop, and the calls below need an open
    // dataset.
    if (!ds) return "";
    const std::string out = std::to_string(GDALGetRasterYSize(ds)) + " rows x " +
                            std::to_string(GDALGetRasterXSize(ds)) + " columns";
    GDALClose(ds);
    return out;
  }

  // Both names are cleared, so each test has to give a land use and a soil again, by name or by
  // raster.
  wsprep::Options land_options() const {
    wsprep::Options o = options(base / "geo");
    o.landuse.clear();
    o.soil.clear();
    return o;
  }
  Project geo;
};

}  // namespace

// NLCD land cover in Albers at 10 m and hydrologic soil groups in degrees,
// both warped onto the project's UTM grid: cultivated crops (82) and
// deciduous forest (41) on group B take the TR-55 curve numbers of straight-
// row crops and woods in good condition. A lake (11) without soil data is a
// water cell, and a cell missing the land cover of one raster keeps the class
// of the others.
TEST_F(WsprepLand, NlcdAndSoilGroupsInOtherCoordinateSystemsTakeTheirTr55Rows) {
  // The lake takes up one whole cell, so its class wins there without any rival.
  const long lake = whole_cell();
  const std::set<int> holes = first_rasters(lake);
  // The lake is tested first. Its cell is not among the holes, so the three kinds of raster do not
  // overlap.
  auto landcover = [&](int r, int c) -> std::optional<double> {
    if (geo.cell.at(r, c) == lake) return 11;
    if (holes.count(r * 1000 + c)) return std::nullopt;
    return c <= geo.ncols / 2 ? 82 : 41;
  };
  // Soil data are missing over the whole lake. Elsewhere this would be refused, but a water cell
  // needs no soil.
  auto hsg = [&](int r, int c) -> std::optional<double> {
    if (geo.cell.at(r, c) == lake) return std::nullopt;
    return 2;
  };
  wsprep::Options o = land_options();
  o.landuse_raster = land("nlcd.tif", kAlbers, 10, landcover);
  o.landuse_codes = wsprep::LandUseCodes::kNlcd;
  // A ten-thousandth of a degree is about 11 m from north to south and less from east to west,
  // under the 20 m that the sampling needs.
  o.soil_raster = land("hsg.tif", kLonLat, 0.0001, hsg);
  o.soil_codes = wsprep::SoilCodes::kHsg;
  wsprep::prepare(o);
  const Watershed w = read_watershed(o.out);

  // Computed from the classes before warping, so a raster shifted by the warp would show as wrong
  // cells along the class borders.
  const std::map<long, int> expected = majorities(landcover);
  const std::vector<TableRow> nlcd = read_table("nlcd.csv");
  const std::vector<TableRow> soils = read_table("soil.csv");
  const TableRow& b = find_row(soils, "soil", "B");
  std::set<int> seen;
  for (const ModelCell& c : w.cells) {
    SCOPED_TRACE("cell " + std::to_string(c.number));
    const int code = expected.at(c.number);
    seen.insert(code);
    // The curve numbers are spelled out instead of being read from nlcd.csv, so that a wrong
    // figure in the table shows as well. Water takes 100.
    const double cn = code == 82 ? 78 : code == 41 ? 55 : 100;
    EXPECT_EQ(c.cn, cn) << "NLCD " << code;
    const TableRow& u = find_row(nlcd, "code", std::to_string(code), "B");
    EXPECT_EQ(c.c, num(u, "c_factor"));
    EXPECT_EQ(c.mannings, num(u, "overland_mannings"));
    if (code == 11) {
      EXPECT_EQ(c.soil_id, 5);
      EXPECT_EQ(c.channel, 0);
    } else {
      EXPECT_EQ(c.k, num(b, "k_factor"));
      EXPECT_EQ(std::trunc(c.land_slope / 1000), num(b, "bare_curve_number"));
    }
  }
  // Each of the three classes must have won at least one cell, or its row went untested.
  EXPECT_EQ(seen, (std::set<int>{11, 41, 82}));
  EXPECT_GE(holes.size(), 5u) << "the fixture should hole several cells";
}

// A dual group (A/D, B/D, C/D) is group D, its soil undrained, unless the
// land is drained; a raster in the project's own coordinate system and grid
// is read as it is.
TEST_F(WsprepLand, DualSoilGroupsCountAsDUnlessTheLandIsDrained) {
  // Codes 5, 6 and 7 stand for A/D, B/D and C/D, in three bands of columns: 1 to 13, 14 to 26 and
  // 27 to 40.
  auto hsg = [&](int, int c) -> std::optional<double> { return c <= 13 ? 5 : c <= 26 ? 6 : 7; };
  // The extent is exactly the project's, without a margin, so each 30 m pixel is one project
  // raster.
  const fs::path raster =
      land("dual.tif", kUtm, 30, hsg, Extent{kX0, kY0 - 48 * 30, kX0 + 40 * 30, kY0});
  const std::map<long, int> codes = majorities(hsg);
  // These point into uses, which must stay alive and unchanged while they are in use.
  const TableRow* crops[4];
  const std::vector<TableRow> uses = read_table("landuse.csv");
  for (int g = 0; g < 4; ++g)
    crops[g] = &find_row(uses, "landuse", "row-crops", std::string(1, 'A' + g));
  for (const bool drained : {false, true}) {
    SCOPED_TRACE(drained ? "drained" : "undrained");
    wsprep::Options o = land_options();
    o.landuse = "row-crops";
    o.soil_raster = raster;
    o.soil_codes = wsprep::SoilCodes::kHsg;
    o.drained = drained;
    wsprep::prepare(o);
    std::set<double> cns;
    for (const ModelCell& c : read_watershed(o.out).cells) {
      // Drained land takes the first letter of the dual group, so code 6 gives 6 - 5 = 1, group B.
      // Undrained land is group D whatever the code.
      const int group = drained ? codes.at(c.number) - 5 : 3;  // A = 0 ... D = 3
      EXPECT_EQ(c.cn, num(*crops[group], "curve_number")) << "cell " << c.number;
      cns.insert(c.cn);
    }
    // Shows that the bands really differ: drained land must produce three curve numbers, undrained
    // land just one.
    EXPECT_EQ(cns.size(), drained ? 3u : 1u);
  }
}

TEST_F(WsprepLand, BadLandRastersAreRefusedWithTheRastersTheyAffect) {
  const size_t all = rasters([](int, int) { return true; });
  // One cell is to lose all its data and another a single raster, so that one refusal can show
  // which of the two matters.
  const long hole = whole_cell();
  const int other = *first_rasters(hole).begin();
  auto path = [&](const char* name) { return (base / name).string(); };
  // Fills in both kinds of land data, since land_options() leaves them empty; the hsg helper below
  // does the same the other way round.
  auto nlcd = [](wsprep::Options& o, const fs::path& raster) {
    o.landuse_raster = raster;
    o.landuse_codes = wsprep::LandUseCodes::kNlcd;
    o.soil = "B";
  };
  auto hsg = [](wsprep::Options& o, const fs::path& raster) {
    o.landuse = "row-crops";
    o.soil_raster = raster;
    o.soil_codes = wsprep::SoilCodes::kHsg;
  };
  const std::string off_grid = ", so only a raster on the project's grid can be used";
  // Written ahead of the table because two of the messages contain its size, and the messages are
  // made when the table is built.
  const fs::path albers = land("albers.tif", kAlbers, 10, [](int, int) { return 82; });
  const std::string ascii =
      "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 30\n1 1 1 1 1 1 1 1 1\n";
  const RefusalCase cases[] = {
      {"codes outside the NLCD legend, and a class nlcd.csv does not map",
       [&](wsprep::Options& o) {
         // Columns 1 to 5 get a code the legend lacks, 6 to 8 one the table does not map, and the
         // rest a valid crop. The message lists the codes in ascending order, so 12 comes before
         // 13.
         nlcd(o, land("codes.tif", kAlbers, 10, [](int, int c) -> std::optional<double> {
                return c <= 5 ? 13 : c <= 8 ? 12 : 82;
              }));
       },
       path("codes.tif") + ": code 12 (NLCD perennial ice/snow, which nlcd.csv does not map) on " +
           std::to_string(rasters([](int, int c) { return c > 5 && c <= 8; })) +
           " rasters and code 13 (not an NLCD class) on " +
           std::to_string(rasters([](int, int c) { return c <= 5; })) +
           " rasters of the watershed"},
      {"values that are no whole number",
       [&](wsprep::Options& o) {
         nlcd(o, land("half.tif", kAlbers, 10, [](int, int) { return 2.5; }));
       },
       path("half.tif") + ": value 2.5 (not a whole-number code) on " +
           wsprep::counted(all, "raster") + " of the watershed"},
      {"a code that is no hydrologic soil group",
       [&](wsprep::Options& o) {
         hsg(o, land("hsg8.tif", kAlbers, 10, [](int, int) { return 8; }));
       },
       path("hsg8.tif") + ": code 8 (not a hydrologic soil group code, 1 to 7) on " +
           wsprep::counted(all, "raster") + " of the watershed"},
      {"no data over a whole cell, and on one raster of another",
       [&](wsprep::Options& o) {
         // The message counts the 36 rasters of the empty cell alone. The single gap in the other
         // cell is not part of the complaint, as that cell keeps its class.
         nlcd(o, land("holes.tif", kAlbers, 10, [&](int r, int c) -> std::optional<double> {
                if (geo.cell.at(r, c) == hole || r * 1000 + c == other) return std::nullopt;
                return 82;
              }));
       },
       path("holes.tif") + ": no data on 36 rasters of the watershed, more than half of cell " +
           std::to_string(hole)},
      {"a raster short of the watershed's east side",
       [&](wsprep::Options& o) {
         // The raster ends 20 columns of 30 m east of the project's west edge, so the watershed's
         // rasters from column 21 on have no land cover under them.
         nlcd(o, land(
                     "west.tif", kUtm, 10, [](int, int) { return 82; },
                     Extent{kX0 - 300, kY0 - 48 * 30 - 300, kX0 + 20 * 30, kY0 + 300}));
       },
       path("west.tif") + ": does not cover " +
           wsprep::counted(rasters([](int, int c) { return c > 20; }), "raster") +
           " of the watershed"},
      {"a raster of another area",
       [&](wsprep::Options& o) {
         // Lies 100 km to the east, so it covers no raster of the watershed, and the message adds
         // its question about the area.
         nlcd(o, land(
                     "away.tif", kUtm, 30, [](int, int) { return 82; },
                     Extent{kX0 + 1e5, kY0 - 3000, kX0 + 1e5 + 3000, kY0}));
       },
       path("away.tif") + ": does not cover " + wsprep::counted(all, "raster") +
           " of the watershed (none of it: is the raster of another area?)"},
      {"a project without a coordinate system",
       [&](wsprep::Options& o) {
         // The fixture's ordinary project comes from a generated DEM without a map position, which
         // leaves nothing to warp the raster to.
         o.project = project;
         nlcd(o, albers);
       },
       path("albers.tif") + ": " + size_of(albers) +
           ", but the terrain project has 48 x 40; the project has no coordinate system" +
           off_grid},
      {"a project without relief.tif",
       [&](wsprep::Options& o) {
         // A separate copy, so that geo keeps the relief.tif that the other cases depend on.
         fs::copy(base / "geo", base / "bare", fs::copy_options::recursive);
         fs::remove(base / "bare/relief.tif");
         o.project = base / "bare";
         nlcd(o, albers);
       },
       path("albers.tif") + ": " + size_of(albers) +
           ", but the terrain project has 48 x 40; the project has no relief.tif to place it by" +
           off_grid},
      {"a raster without a coordinate system off the grid",
       [&](wsprep::Options& o) {
         std::ofstream(base / "small.asc") << ascii;
         nlcd(o, base / "small.asc");
       },
       path("small.asc") +
           ": 3 rows x 3 columns, but the terrain project has 48 x 40; the raster "
           "has no coordinate system" +
           off_grid},
      {"a soil table without the group rows",
       [&](wsprep::Options& o) {
         // The only row belongs to group B but is named loam. A hydrologic group is matched with
         // the soil's name, so this row does not serve.
         std::ofstream(base / "s.csv")
             << "soil,code,group,texture,k_factor,bare_curve_number,soil_n,soil_p,pore_water_n,"
                "pore_water_p,n_runoff_extraction,p_runoff_extraction,n_leach_extraction,"
                "p_leach_extraction,organic_matter\nloam,14,B,2,0.3,86,0,0,0,0,0,0,0,0,3\n";
         o.tables = {base / "s.csv"};
         hsg(o, land("b.tif", kAlbers, 10, [](int, int) { return 2; }));
       },
       path("s.csv") + ": no soil named 'B' to stand for the hydrologic soil group B of " +
           path("b.tif")},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    wsprep::Options o = land_options();
    c.setup(o);
    // Compared in full, unlike the cases on the plain project, so the counts and paths in the
    // message are checked too.
    EXPECT_EQ(error_of(o), c.message);
  }
}

TEST_F(WsprepLand, ARefusedRasterKeepsTheEarlierOutput) {
  wsprep::Options o = land_options();
  o.landuse_raster = land("nlcd.tif", kAlbers, 10, [](int, int) { return 82; });
  o.landuse_codes = wsprep::LandUseCodes::kNlcd;
  o.soil = "B";
  // The first run has to succeed, to leave an output that the second could damage.
  wsprep::prepare(o);
  const std::string before = wd::slurp(o.out);
  // Covers just the western 20 columns, so the second run is refused after the options themselves
  // have passed.
  o.landuse_raster = land(
      "west.tif", kUtm, 10, [](int, int) { return 41; },
      Extent{kX0, kY0 - 48 * 30, kX0 + 20 * 30, kY0});
  EXPECT_THROW(wsprep::prepare(o), wsprep::PrepError);
  EXPECT_EQ(wd::slurp(o.out), before);
  // Temporary files are checked here as well, because error_of cannot be used once an output
  // exists.
  for (const auto& e : fs::directory_iterator(o.out.parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos);
}

TEST_F(Wsprep, ChannelSlopeAndLengthFollowTheDemNotTheReachTable) {
  const fs::path dir = dem_project(base / "valley", straight_valley(48, 41));
  // Every reach slope of the table replaced: what wsprep writes must not move.
  std::string table;
  const std::vector<std::string> lines = wd::lines(dir / "Kalvor_Reach.dat");
  // From the eighth line on, characters 41 to 48 hold the slope. The new value is padded to the
  // same 8 characters, and shorter lines are copied as they are.
  for (size_t i = 0; i < lines.size(); ++i)
    table += (i < 7 || lines[i].size() < 48
                  ? lines[i]
                  : lines[i].substr(0, 40) + "  0.5000" + lines[i].substr(48)) +
             "\n";
  std::ofstream(dir / "Kalvor_Reach.dat", std::ios::binary) << table;

  wsprep::prepare(options(dir));
  const Watershed w = read_watershed(base / "ws.dat");
  const Project p = read_project(dir);
  int down_the_valley = 0;
  for (const ModelCell& c : w.cells) {
    // Keeps whole cells whose outlet lies in the channel's column. That is column 20 counted from
    // 0, and 21 in the project's files.
    if (c.division != 0 || p.cells.at(c.number).out_col != 41 / 2 + 1) continue;
    SCOPED_TRACE("cell " + std::to_string(c.number));
    // The reach follows the channel down the middle column: 2 m per 30 m.
    EXPECT_NEAR(c.chan2.at(3), 100 * 2.0 / 30, 1e-4) << "channel slope, %";
    // The top row of cells is left out because a channel starts somewhere inside them. Further
    // down, it crosses all 6 rasters of 30 m, or 590.55 ft.
    if (p.cells.at(c.number).grid_row > 1) {
      EXPECT_NEAR(c.chan2.at(0), 6 * 30 / 0.3048, 0.01) << "a whole cell's length, ft";
    }
    ++down_the_valley;
  }
  // 48 rows of rasters make 8 rows of cells. The count also shows that the checks in the loop were
  // not skipped.
  EXPECT_EQ(down_the_valley, 8) << "one cell a grid row down the middle";
}

TEST_F(Wsprep, ReliefBelowSeaLevelGivesTheSameSlopes) {
  // The same valley once above sea level and once straddling it.
  terrain::Dem high = terrain::synthetic_valley(48, 40, 7);
  terrain::Dem low = high;
  float lo = 1e9f, hi = -1e9f;
  for (float z : high.z.v) lo = std::min(lo, z), hi = std::max(hi, z);
  // Half way between the lowest and highest points, so part of the relief falls below 0. Rounding
  // to whole metres leaves the fractions of the elevations nearly unchanged.
  const float shift = std::round((lo + hi) / 2);
  for (float& z : low.z.v) z -= shift;
  // Proves that the lowered DEM really reaches more than a metre below sea level; otherwise the
  // test would compare two ordinary valleys.
  ASSERT_LT(lo - shift, -1.0f);
  wsprep::Options o = options(dem_project(base / "high", high));
  wsprep::prepare(o);
  // Read now, since the second run writes to the same file.
  const Watershed a = read_watershed(o.out);
  o = options(dem_project(base / "low", low));
  wsprep::prepare(o);
  const Watershed b = read_watershed(o.out);
  ASSERT_EQ(a.cells.size(), b.cells.size());
  for (size_t i = 0; i < a.cells.size(); ++i) {
    SCOPED_TRACE("cell " + std::to_string(a.cells[i].number));
    // Elevations are stored as floats, so the shift can alter their last digits, and slopes are
    // compared with a small tolerance.
    EXPECT_NEAR(a.cells[i].land_slope, b.cells[i].land_slope, 0.002);
    EXPECT_EQ(a.cells[i].slope_length, b.cells[i].slope_length);
    EXPECT_NEAR(a.cells[i].chan2.at(3), b.cells[i].chan2.at(3), 2e-4) << "channel slope";
  }
}

namespace {

// A hand-made project of one row of cells `cols` rasters wide, all flowing
// east down a plane falling 1 m per raster; `channel[r]` is the column of the
// channel raster of row r (-1 for none).
wsprep::TerrainDir east_flowing(int cells, int cols, std::vector<int> channel, double side_m) {
  // Fills the structure directly, without files, so that path lengths can be worked out by hand.
  // The number of rows follows from channel, and rows and columns count from 0.
  wsprep::TerrainDir t;
  t.nrows = static_cast<int>(channel.size());
  t.ncols = cells * cols;
  t.raster_m = side_m;
  t.pixels_per_cell = cols;
  t.cell_of = terrain::Grid<uint32_t>(t.nrows, t.ncols, 0);
  t.flow = terrain::Grid<uint8_t>(t.nrows, t.ncols, 6);  // code 6: east
  t.elev = terrain::Grid<float>(t.nrows, t.ncols, 0);
  t.strahler = terrain::Grid<uint8_t>(t.nrows, t.ncols, 0);
  for (int r = 0; r < t.nrows; ++r)
    for (int c = 0; c < t.ncols; ++c) {
      // Cell IDs start at 1: with 5 columns to a cell, columns 0 to 4 belong to cell 1 and columns
      // 5 to 9 to cell 2.
      t.cell_of.at(r, c) = static_cast<uint32_t>(c / cols + 1);
      t.elev.at(r, c) = static_cast<float>(t.ncols - c);
      // A channel raster is one with a stream order above 0. The value -1 equals no column, so
      // such a row stays without a channel.
      if (c == channel[r]) t.strahler.at(r, c) = 1;
    }
  for (int k = 0; k < cells; ++k) {
    wsprep::GridCell g;
    g.id = static_cast<uint32_t>(k + 1);
    g.grid_row = 1, g.grid_col = k + 1;
    // Each cell drains through the last raster of its first row, column 4 for the first cell of
    // width 5.
    g.outlet_row = 0, g.outlet_col = (k + 1) * cols - 1;
    // The last cell drains out of the project, written as receiver 0.
    g.receiving = k + 1 < cells ? g.id + 1 : 0;
    t.cells.push_back(g);
  }
  // A position in cells, counted from 0, and so one less than the cell's ID.
  t.outlet = t.cells.size() - 1;
  return t;
}

}  // namespace

TEST(WsprepSlopeLength, RunsToTheChannelOrTheCellsEdgeWeightedByAreaAndCapped) {
  const struct {
    const char* name;
    wsprep::TerrainDir t;
    // Position in t.cells, which the results of measure_cells follow.
    size_t cell;
    double path_sides;  // expected overland length, raster sides
  } cases[] = {
      {"paths stop at the channel raster", east_flowing(1, 7, {6, 6, 6}, 30), 0, 6},
      {"without a channel, paths end where they leave the cell", east_flowing(2, 5, {-1, -1}, 30),
       1, 5},
      {"the upstream cell's paths end at its edge too", east_flowing(2, 5, {-1, -1}, 30), 0, 5},
      // Paths of 2 and 4 rasters either side of the first row's channel, of 6
      // in the second row: (2 x 2 + 4 x 4 + 6 x 6) / (2 + 4 + 6).
      {"each path weighs by the rasters it drains", east_flowing(1, 7, {2, 6}, 30), 0, 56.0 / 12},
      {"long paths are cut to 1000 ft", east_flowing(1, 7, {6, 6}, 100), 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<wsprep::CellTerrain> cells = wsprep::measure_cells(c.t);
    // Six sides of 30 m come to 590.55 ft.
    const double ft = c.path_sides * c.t.raster_m / 0.3048;
    EXPECT_NEAR(cells.at(c.cell).path_length_ft, ft, 1e-6);
    // The uncapped length is kept beside the capped one. Six sides of 100 m are 1968.5 ft as a
    // path but 1000 ft as slope length.
    EXPECT_NEAR(cells.at(c.cell).slope_length_ft, std::min(ft, 1000.0), 1e-6);
    // The plane falls 1 m per raster everywhere.
    EXPECT_NEAR(cells.at(c.cell).slope_percent, 100 / c.t.raster_m, 1e-6);
  }
}

// Reads both outputs of one run and compares them row by row, so the report cannot show figures
// other than those the model receives.
TEST_F(Wsprep, ReportHoldsWhatTheWatershedFileHandsTheModelOneRowPerModelCell) {
  wsprep::Options o = options(project);
  o.report = base / "cells.csv";
  const wsprep::Summary s = wsprep::prepare(o);
  const Watershed w = read_watershed(o.out);
  // The header is compared as a whole, since the columns are looked up by name from here on and a
  // renamed one would break readers of the report.
  EXPECT_EQ(wd::lines(o.report).at(0),
            "cell,division,area_ac,landuse,soil,curve_number,land_slope_pct,slope_length_ft,"
            "slope_shape,k_factor,c_factor,p_factor,channel_order,channel_width_ft,"
            "channel_depth_ft,channel_length_ft,channel_slope_pct,channel_side_slope_pct");
  const std::vector<TableRow> rows = read_report(o.report);
  // The loop below indexes both lists with i, so the counts must agree first.
  ASSERT_EQ(rows.size(), w.cells.size());
  std::vector<double> slopes;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TableRow& r = rows[i];
    const ModelCell& c = w.cells[i];
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_EQ(std::stol(r.at("cell")), c.number);
    EXPECT_EQ(std::stol(r.at("division")), c.division);
    EXPECT_NEAR(num(r, "area_ac"), division_share(c.division) * w.base_area, 1e-5);
    EXPECT_EQ(r.at("landuse"), "row-crops");
    EXPECT_EQ(r.at("soil"), "B");
    EXPECT_EQ(num(r, "curve_number"), c.cn);
    // The remainder after 1000 is the slope: 86005.2 gives 5.2, the figure the report shows on its
    // own.
    EXPECT_NEAR(num(r, "land_slope_pct"), std::fmod(c.land_slope, 1000), 1e-9);
    EXPECT_EQ(num(r, "slope_length_ft"), c.slope_length);
    EXPECT_EQ(num(r, "slope_shape"), c.shape);
    EXPECT_EQ(num(r, "k_factor"), c.k);
    EXPECT_EQ(num(r, "c_factor"), c.c);
    EXPECT_EQ(num(r, "p_factor"), c.p);
    // Width and depth are the first and fourth numbers of the first channel line; length, slope
    // and side slope stand first, fourth and fifth on the second.
    EXPECT_EQ(num(r, "channel_width_ft"), c.chan1.at(0));
    EXPECT_EQ(num(r, "channel_depth_ft"), c.chan1.at(3));
    EXPECT_EQ(num(r, "channel_length_ft"), c.chan2.at(0));
    EXPECT_EQ(num(r, "channel_slope_pct"), c.chan2.at(3));
    EXPECT_EQ(num(r, "channel_side_slope_pct"), c.chan2.at(4));
    slopes.push_back(num(r, "channel_slope_pct"));
  }
  // The console's spread of the channel slopes.
  std::sort(slopes.begin(), slopes.end());
  // The upper middle of the sorted slopes. With 5 values the median is the one at index 2, with 4
  // the mean of those at 1 and 2.
  const size_t h = slopes.size() / 2;
  EXPECT_NEAR(s.channel_slope_pct.min, slopes.front(), 1e-4);
  EXPECT_NEAR(s.channel_slope_pct.max, slopes.back(), 1e-4);
  EXPECT_NEAR(s.channel_slope_pct.median,
              slopes.size() % 2 ? slopes[h] : (slopes[h - 1] + slopes[h]) / 2, 1e-4);
  const std::string text = wsprep::describe(s, o.out);
  EXPECT_NE(text.find("wsprep: channel slope "), std::string::npos) << text;
  EXPECT_NE(text.find(", median "), std::string::npos) << text;
}

TEST_F(Wsprep, WarningsCountTheModelCellsBeyondEachRangeAndNameTheExtremeOnce) {
  // Builds a project with stretched or flattened relief, or larger rasters, and reuses it when the
  // name exists: three cases share "steep".
  auto scaled = [&](const char* name, double vertical, double side_m) {
    if (fs::exists(base / name)) return base / name;
    terrain::Dem d = terrain::synthetic_valley(48, 40, 7, side_m);
    for (float& z : d.z.v) z = static_cast<float>(z * vertical);
    // The threshold grows with the raster's area, so a channel starts after the same number of
    // rasters. 3 ha at 30 m and 75 ha at 150 m are both about 33 rasters.
    return dem_project(base / name, d, 6, 3 * side_m * side_m / 900);
  };
  // The table ends at order 1, so the fixture's channels of higher order go beyond its last row.
  std::ofstream(base / "channel.csv") << "order,width,depth,mannings,source\n"
                                         "0,2.0,0.2,0.035,swale\n1,3.0,0.5,0.035,one row\n";
  struct Case {
    const char* name;
    std::function<void(wsprep::Options&)> setup;
    std::string warning;                  // the line's start
    // Null for a warning about the base cell, which has no count or extreme to look up and is
    // compared as a whole.
    const char* column;                   // of the report, to count the cells by
    std::function<bool(double)> outside;  // beyond the range, by that column
    bool largest;                         // the extreme named is the largest
  };
  const Case cases[] = {
      {"base cell above 40 acres",
       [&](wsprep::Options& o) {
         // Cells of 14 x 14 rasters of 30 m are 420 m wide: 1378 ft and 43.59 acres, just past the
         // limit of 40.
         o.project = dem_project(base / "big", terrain::synthetic_valley(48, 40, 7), 14);
       },
       "the base cell is 43.59 acres, above 40 acres: the model's erosion takes the cell side, "
       "1378 ft, as the slope length, beyond the 1000 ft of RUSLE practice",
       nullptr, nullptr, true},
      {"land slope above 50 %", [&](wsprep::Options& o) { o.project = scaled("steep", 40, 30); },
       "model cells have a land slope above 50 % (largest ", "land_slope_pct",
       [](double v) { return v > 50; }, true},
      {"land slope above the LS table",
       [&](wsprep::Options& o) { o.project = scaled("steep", 40, 30); },
       "model cells have a land slope above the 60 % of the LS table of Agriculture Handbook 537 "
       "(largest ",
       "land_slope_pct", [](double v) { return v > 60; }, true},
      {"channel slope above 50 %", [&](wsprep::Options& o) { o.project = scaled("steep", 40, 30); },
       "model cells have a channel slope above 50 % (largest ", "channel_slope_pct",
       [](double v) { return v > 50; }, true},
      {"land slope below the LS table",
       [&](wsprep::Options& o) { o.project = scaled("flat", 0.01, 30); },
       "model cells have a land slope below the 0.2 % of the LS table of Agriculture Handbook 537 "
       "(smallest ",
       "land_slope_pct", [](double v) { return v < 0.2; }, false},
      {"slope length above 1000 ft",
       [&](wsprep::Options& o) { o.project = scaled("wide", 1, 150); },
       "model cells have overland paths longer than 1000 ft (longest ", "slope_length_ft",
       [](double v) { return v == 1000; }, true},
      {"channel order beyond the table",
       [&](wsprep::Options& o) { o.tables = {base / "channel.csv"}; },
       "model cells have channels of a Strahler order beyond the channel table's last row "
       "(highest ",
       "channel_order", [](double v) { return v > 1; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wsprep::Options o = options(project);
    o.report = base / "cells.csv";
    c.setup(o);
    const wsprep::Summary s = wsprep::prepare(o);
    std::vector<std::string> lines;
    for (const std::string& w : s.warnings)
      if (w.find(c.warning) != std::string::npos) lines.push_back(w);
    // Exactly one line, however many cells are affected: a warning for each cell would fail here,
    // as would none.
    ASSERT_EQ(lines.size(), 1u) << "the warnings:\n" << wsprep::describe(s, o.out);
    const std::string text = wsprep::describe(s, o.out);
    EXPECT_NE(text.find("wsprep: warning: " + lines[0] + "\n"), std::string::npos) << text;
    if (!c.column) {
      EXPECT_EQ(lines[0], c.warning);
      continue;
    }
    size_t count = 0;
    // Starts beyond any real value, so the first cell that counts replaces it.
    double extreme = c.largest ? -1e300 : 1e300;
    for (const TableRow& r : read_report(o.report))
      if (const double v = num(r, c.column); c.outside(v)) {
        ++count;
        extreme = c.largest ? std::max(extreme, v) : std::min(extreme, v);
      }
    ASSERT_GT(count, 0u) << "the fixture should leave the range";
    // The count leads the line, and finding it at position 0 rules out a longer number that merely
    // ends in the same digits.
    EXPECT_EQ(lines[0].rfind(std::to_string(count) + " model cells have ", 0), 0u) << lines[0];
    if (std::string(c.column) != "slope_length_ft") {  // the report holds the cut length
      // The figure follows straight after the expected text, and stod stops at what comes behind
      // it.
      const double named = std::stod(lines[0].substr(lines[0].find(c.warning) + c.warning.size()));
      // Allows for the rounding of the printed figure: for an extreme of 72.34 the named value may
      // be off by 0.05 + 0.072.
      EXPECT_NEAR(named, extreme, 0.05 + 1e-3 * std::fabs(extreme)) << lines[0];
    }
  }
  // The gentle fixture warns of nothing.
  EXPECT_TRUE(wsprep::prepare(options(project)).warnings.empty());
}

// What the run reads, what is not a file and the project's files are never
// written over; a link at an output's name is replaced, not followed.
TEST_F(Wsprep, OutputsNeverReplaceWhatTheRunReadsOrWhatIsNotAFile) {
  std::string g = "ncols 40\nnrows 48\nxllcorner 0\nyllcorner 0\ncellsize 30\n";
  for (int i = 0; i < 48 * 40; ++i) g += "2 ";
  std::ofstream(base / "codes.asc") << g;
  std::ofstream(base / "victim.txt") << "keep me";
  // Lacks most of the columns of a land-use table, yet the expected message is about the path. The
  // output paths are therefore checked before the tables are read.
  std::ofstream(base / "cells.csv") << "landuse,code\n";
  // Opening a pipe for writing waits for a reader, so a run that did not refuse it first would
  // hang.
  ASSERT_EQ(::mkfifo((base / "pipe.dat").c_str(), 0600), 0);
  fs::create_symlink(project / "cell.out", base / "cell_link.dat");
  struct Case {
    const char* what;
    std::function<void(wsprep::Options&)> setup;
    std::string message;
    // The file whose content must survive, or an empty path where there is none to compare.
    fs::path untouched;
  };
  const Case cases[] = {
      {"watershed file over a named pipe", [&](wsprep::Options& o) { o.out = base / "pipe.dat"; },
       "--out " + (base / "pipe.dat").string() + ": exists and is not a regular file",
       base / "pipe.dat"},
      {"watershed file over a device", [&](wsprep::Options& o) { o.out = "/dev/null"; },
       "--out /dev/null: exists and is not a regular file", ""},
      {"watershed file over the land-use raster",
       [&](wsprep::Options& o) {
         o.landuse.clear();
         o.landuse_raster = base / "codes.asc";
         // Spelled differently from the input's path, so comparing the two as text would not find
         // that they are one file.
         o.out = base / "./codes.asc";
       },
       "--out " + (base / "./codes.asc").string() + ": is " + (base / "codes.asc").string() +
           ", which this run reads",
       base / "codes.asc"},
      {"report over a table",
       [&](wsprep::Options& o) {
         o.tables = {base / "cells.csv"};
         o.report = base / "cells.csv";
       },
       "--report " + (base / "cells.csv").string() + ": is " + (base / "cells.csv").string() +
           ", which this run reads",
       base / "cells.csv"},
      {"report over the cell map", [&](wsprep::Options& o) { o.report = base / "ws.cells.tif"; },
       "--report " + (base / "ws.cells.tif").string() + ": is the cell map of --out", ""},
      {"cell map over a project file through its name",
       [&](wsprep::Options& o) { o.out = project / "relief.dat"; },
       "the cell map of --out " + (project / "relief.cells.tif").string() +
           ": is a file of the terrain project " + project.string(),
       ""},
  };
  // Placed in the project before the loop, so that the derived map name meets an existing file.
  fs::copy_file(project / "relief.tif", project / "relief.cells.tif");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wsprep::Options o = options(project);
    c.setup(o);
    // The pipe is left out because reading it would wait for a writer.
    const std::string before =
        c.untouched.empty() || fs::is_fifo(c.untouched) ? std::string() : wd::slurp(c.untouched);
    std::string message;
    try {
      wsprep::prepare(o);
    } catch (const wsprep::PrepError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.message);
    // Only regular files have content to compare. The pipe is checked by its type after the loop,
    // and an empty path is no file.
    if (fs::is_regular_file(c.untouched)) {
      EXPECT_EQ(wd::slurp(c.untouched), before);
    }
  }
  EXPECT_TRUE(fs::is_fifo(base / "pipe.dat"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // Links at the output names: each link is replaced by the new file, and
  // neither the project file nor the device it named is touched.
  const std::string cell_out = wd::slurp(project / "cell.out");
  // Together with the link made at the start, each of the three output names is now a link: one to
  // a project file, one to a device, one to an unrelated file.
  fs::create_symlink("/dev/null", base / "null.csv");
  fs::create_symlink(base / "victim.txt", base / "cell_link.cells.tif");
  wsprep::Options o = options(project);
  o.out = base / "cell_link.dat";
  o.report = base / "null.csv";
  wsprep::prepare(o);
  for (const char* name : {"cell_link.dat", "null.csv", "cell_link.cells.tif"}) {
    // Checked without following the link, so this tells a replaced link from one written through.
    EXPECT_FALSE(fs::is_symlink(base / name)) << name;
    EXPECT_TRUE(fs::is_regular_file(base / name)) << name;
  }
  EXPECT_EQ(wd::slurp(project / "cell.out"), cell_out);
  EXPECT_EQ(wd::slurp(base / "victim.txt"), "keep me");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// What killed runs left beside the outputs goes at the next run, unless its
// process still runs.
TEST_F(Wsprep, PartialFilesOfDeadRunsAreRemovedAndThoseOfLiveOnesKept) {
  // Provides a process ID that existed and is gone. The child leaves through _exit, so it does not
  // run the test program's cleanup.
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  // The parent of the test process is still running, so its ID stands for a live run.
  const std::string d = std::to_string(dead), live = std::to_string(::getppid());
  // A leftover is a dot, the output's name, ".partial-" and the process ID. One is expected for
  // each of the three outputs, and GDAL's .aux.xml companion of the map must go too.
  const std::vector<std::string> stale = {".ws.dat.partial-" + d, ".ws.cells.tif.partial-" + d,
                                          ".ws.cells.tif.partial-" + d + ".aux.xml",
                                          ".r.csv.partial-" + d};
  // Each name misses the pattern in one way: a live process, an ID that is not a number, another
  // output's name, and no leading dot.
  const std::vector<std::string> kept = {".ws.dat.partial-" + live, ".ws.dat.partial-x" + d,
                                         ".other.dat.partial-" + d, "ws.dat.partial-" + d};
  for (const auto& list : {stale, kept})
    for (const std::string& name : list) std::ofstream(base / name) << "left";
  wsprep::Options o = options(project);
  // The report has to be requested, as leftovers are sought only under the names of the run's own
  // outputs.
  o.report = base / "r.csv";
  wsprep::prepare(o);
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(base / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(base / name)) << name;
}

// The engine cannot take a base cell that the file would give as 0 acres.
TEST_F(Wsprep, ABaseCellTooSmallForTheFileIsRefused) {
  const fs::path copy = base / "tiny";
  fs::copy(project, copy, fs::copy_options::recursive);
  // Item 88 of karvencnt.inp, one item a line, is the raster side in metres.
  std::vector<std::string> items = wd::lines(copy / "karvencnt.inp");
  // Confirms that the right item is about to be changed, should the layout of the file ever move.
  ASSERT_EQ(items.at(87), "30.000");
  items[87] = "1e-30";
  std::ofstream karvencnt(copy / "karvencnt.inp", std::ios::binary);
  for (const std::string& item : items) karvencnt << item << "\n";
  // Closed by hand because the stream stays in scope, and its text must be on disk before the run
  // reads it.
  karvencnt.close();
  // 36 rasters of 1e-30 m a side cover 3.6e-59 square metres, or 8.896e-63 acres. Printed with six
  // decimals this would be 0.
  EXPECT_EQ(error_of(options(copy)),
            copy.string() +
                ": a base cell of 6 x 6 rasters of 1e-30 m covers 8.896e-63 acres; the "
                "watershed file needs from 0.000001 acres");
}

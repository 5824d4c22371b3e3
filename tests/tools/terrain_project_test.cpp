// Invariants of generated working directories, read back from the files the
// way the viewer reads them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "flow_codes.h"
#include "project.h"
#include "synthetic_valley.h"
#include "terrain_error.h"
#include "tilted_v.h"
#include "working_dir_reader.h"

namespace fs = std::filesystem;

namespace {

// Code k at (col, row) drains to (col - dc, row - dr).
using d8::kDc;
using d8::kDr;

struct Dir {
  fs::path path;
  int nrows = 0, ncols = 0;
  wd::Raster flovec, uparea, bound, netw, subwta, cell, relief;
};

Dir open_dir(const fs::path& path) {
  Dir d;
  d.path = path;
  const std::vector<std::string> items = wd::items(path / "karvencnt.inp");
  EXPECT_GE(items.size(), 88u);
  d.nrows = std::stoi(items.at(52));
  d.ncols = std::stoi(items.at(60));
  d.flovec = wd::binary_raster(path / "flovec.out", d.nrows, d.ncols, 1);
  d.uparea = wd::binary_raster(path / "uparea.out", d.nrows, d.ncols, 4);
  d.bound = wd::binary_raster(path / "bound.out", d.nrows, d.ncols, 1);
  d.netw = wd::binary_raster(path / "netw.out", d.nrows, d.ncols, 1);
  d.subwta = wd::binary_raster(path / "subwta.out", d.nrows, d.ncols, 4);
  d.cell = wd::binary_raster(path / "cell.out", d.nrows, d.ncols, 4);
  d.relief = wd::binary_raster(path / "relief.out", d.nrows, d.ncols, 4);
  return d;
}

// The raster (row, col) drains to, or false when its flow leaves the grid.
bool step(const Dir& d, int& row, int& col) {
  const int k = d.flovec.at(row, col);
  if (k == 0 || k == 5) return false;
  const int r = row - kDr[k], c = col - kDc[k];
  if (r < 1 || c < 1 || r > d.nrows || c > d.ncols || d.flovec.at(r, c) == 0) return false;
  row = r, col = c;
  return true;
}

void check_rasters(const Dir& d) {
  const size_t n = static_cast<size_t>(d.nrows) * d.ncols;
  ASSERT_EQ(fs::file_size(d.path / "relief.out"), 5 + 4 * n);
  ASSERT_EQ(fs::file_size(d.path / "flovec.out"), 5 + n);
  ASSERT_EQ(fs::file_size(d.path / "ntgcod.dat"), 3 * n);
  EXPECT_EQ(wd::slurp(d.path / "ntgcod.dat"), wd::slurp(d.path / "ntgcod.inp"));

  // Locally: a raster's upslope count is itself plus its inflows' counts,
  // and it grows along every flow path (so no path loops); the watershed
  // holds the one raster whose flow leaves the grid from inside and every
  // raster draining into the watershed. Together these make the upslope
  // count the number of paths through a raster and the boundary exactly the
  // rasters draining to the outlet.
  std::pair<int, int> outlet{0, 0};
  for (int r = 1; r <= d.nrows; ++r)
    for (int c = 1; c <= d.ncols; ++c) {
      if (d.flovec.at(r, c) == 0) {
        ASSERT_EQ(d.uparea.at(r, c), 0u);
        continue;
      }
      uint32_t sum = 1;
      for (int k = 1; k <= 9; ++k) {
        const int nr = r + kDr[k], nc = c + kDc[k];
        if (k == 5 || nr < 1 || nc < 1 || nr > d.nrows || nc > d.ncols) continue;
        if (static_cast<int>(d.flovec.at(nr, nc)) == k) sum += d.uparea.at(nr, nc);
      }
      ASSERT_EQ(d.uparea.at(r, c), sum) << r << "," << c;
      int row = r, col = c;
      if (step(d, row, col)) {
        ASSERT_GT(d.uparea.at(row, col), d.uparea.at(r, c)) << r << "," << c;
        ASSERT_EQ(d.bound.at(r, c), d.bound.at(row, col)) << r << "," << c;
      } else if (d.bound.at(r, c)) {
        ASSERT_EQ(outlet, (std::pair{0, 0})) << "a second outlet at " << r << "," << c;
        outlet = {r, c};
      }
      ASSERT_EQ(d.subwta.at(r, c) != 0, d.bound.at(r, c) == 1) << r << "," << c;
    }
  ASSERT_NE(outlet, (std::pair{0, 0})) << "no outlet";

  // On small grids also by brute force: walk every path and count.
  if (n <= 20000) {
    std::vector<uint32_t> through(n, 0);
    for (int r = 1; r <= d.nrows; ++r)
      for (int c = 1; c <= d.ncols; ++c) {
        if (d.flovec.at(r, c) == 0) continue;
        int row = r, col = c;
        do ++through[static_cast<size_t>(row - 1) * d.ncols + col - 1];
        while (step(d, row, col));
        const bool reaches = std::pair{row, col} == outlet;
        ASSERT_EQ(d.bound.at(r, c), reaches ? 1u : 0u) << r << "," << c;
      }
    EXPECT_EQ(through, d.uparea.v);
  }

  // Text forms hold the same values in row order.
  EXPECT_EQ(wd::text_raster(d.path / "flovec.dat", d.nrows, d.ncols).v, d.flovec.v);
  EXPECT_EQ(wd::text_raster(d.path / "bound.dat", d.nrows, d.ncols).v, d.bound.v);
  EXPECT_EQ(wd::text_raster(d.path / "agbound.out", d.nrows, d.ncols).v, d.bound.v);
  EXPECT_EQ(wd::text_raster(d.path / "netw.dat", d.nrows, d.ncols).v, d.netw.v);
  EXPECT_EQ(wd::text_raster(d.path / "subwta.dat", d.nrows, d.ncols).v, d.subwta.v);
}

// Each subwatershed's channel has a netw.tab record whose ends are channel
// rasters of that channel, and a trace upstream from its downstream end that
// keeps out of other channels at the upstream end (as the viewer traces a
// subarea) covers exactly the subwatershed.
void check_network(const Dir& d) {
  bool terminated = false;
  const std::vector<wd::NetwRecord> recs = wd::netw_tab(d.path / "netw.tab", &terminated);
  EXPECT_TRUE(terminated) << "netw.tab must end with -1";
  std::map<uint32_t, wd::NetwRecord> by_index;
  for (const wd::NetwRecord& r : recs) by_index[static_cast<uint32_t>(r.f[16])] = r;
  ASSERT_EQ(by_index.size(), recs.size()) << "channel indexes repeat";
  std::map<uint32_t, size_t> rasters_of;
  for (uint32_t s : d.subwta.v)
    if (s) {
      ASSERT_TRUE(by_index.count(s / 10)) << "no netw.tab record for channel " << s / 10;
      ++rasters_of[s / 10];
      const uint32_t t = s % 10;
      EXPECT_TRUE(t >= 1 && t <= 4) << s;
    }
  for (const auto& [index, rec] : by_index) {
    const int usr = static_cast<int>(rec.f[3]), usc = static_cast<int>(rec.f[4]);
    const int dsr = static_cast<int>(rec.f[5]), dsc = static_cast<int>(rec.f[6]);
    ASSERT_EQ(d.subwta.at(usr, usc), 10 * index + 4);
    ASSERT_EQ(d.subwta.at(dsr, dsc), 10 * index + 4);
    EXPECT_GT(d.netw.at(usr, usc), 0u);
    // Breadth-first trace against the flow, as the viewer does it.
    std::vector<std::pair<int, int>> queue{{dsr, dsc}};
    for (size_t i = 0; i < queue.size(); ++i) {
      const auto [r, c] = queue[i];
      for (int k = 1; k <= 9; ++k) {
        const int nr = r + kDr[k], nc = c + kDc[k];
        if (k == 5 || nr < 1 || nc < 1 || nr > d.nrows || nc > d.ncols) continue;
        if (static_cast<int>(d.flovec.at(nr, nc)) != k) continue;
        if (r == usr && c == usc && d.subwta.at(nr, nc) / 10 != index) continue;
        queue.push_back({nr, nc});
      }
    }
    for (const auto& [r, c] : queue) ASSERT_EQ(d.subwta.at(r, c) / 10, index);
    EXPECT_EQ(queue.size(), rasters_of[index]) << "channel " << index;
  }
}

struct ReachLine {
  long id, receiving;
  double outlet_elev, length_m, slope;
  // What the four printed decimals of the slope and its floor of 0.0001 m/m
  // can add to slope x length, and the two decimals of the outlet elevation, m.
  double slack() const { return 0.00015 * length_m + 0.05 * slope + 0.01; }
};

std::vector<ReachLine> reaches(const Dir& d) {
  const std::vector<std::string> l = wd::lines(d.path / "Kalvor_Reach.dat");
  std::vector<ReachLine> out;
  for (size_t i = 7; i < l.size(); ++i)
    out.push_back({std::stol(wd::field(l[i], 1)), std::stol(wd::field(l[i], 9)),
                   std::stod(wd::field(l[i], 25)), std::stod(wd::field(l[i], 33)),
                   std::stod(wd::field(l[i], 41))});
  EXPECT_EQ(std::stol(wd::field(l.at(6), 1)), out.empty() ? 0 : out.back().id);
  return out;
}

std::vector<long> cell_ids(const Dir& d) {
  const std::vector<std::string> l = wd::lines(d.path / "Kalvor_Cell.dat");
  std::vector<long> out;
  size_t i = 7;
  for (; i < l.size(); ++i) {
    std::string head = l[i].substr(0, 8);
    for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (head == "ws avg.:") break;
    out.push_back(std::stol(wd::field(l[i], 1)));
    for (int col = 9; col <= 81; col += 8) EXPECT_FALSE(wd::field(l[i], col).empty()) << l[i];
  }
  EXPECT_EQ(i + 1, l.size()) << "the ws avg.: line must close Kalvor_Cell.dat";
  return out;
}

// Reach IDs chain to the one outlet reach (receiving ID 0).
void check_reach_chain(const std::vector<ReachLine>& rs) {
  std::map<long, long> recv;
  for (const ReachLine& r : rs) recv[r.id] = r.receiving;
  ASSERT_EQ(recv.size(), rs.size()) << "reach IDs repeat";
  int outlets = 0;
  for (const auto& [id, to] : recv) {
    outlets += to == 0;
    long at = id;
    for (size_t steps = 0; at != 0; ++steps) {
      ASSERT_LE(steps, recv.size()) << "reach chain from " << id << " loops";
      ASSERT_TRUE(recv.count(at)) << "reach " << at << " has no line";
      at = recv[at];
    }
  }
  EXPECT_EQ(outlets, 1);
}

constexpr double kReliefUnitsPerMetre = 100000.0;

double elevation(const Dir& d, int row, int col) {
  return static_cast<int32_t>(d.relief.at(row, col)) / kReliefUnitsPerMetre;
}

// The drops along any chain of reaches add up to no more than the
// watershed's relief.
void check_chains_fall_with_the_ground(const Dir& d, const std::vector<ReachLine>& rs) {
  double lo = std::numeric_limits<double>::max(), hi = -lo;
  for (int r = 1; r <= d.nrows; ++r)
    for (int c = 1; c <= d.ncols; ++c)
      if (d.cell.at(r, c))
        lo = std::min(lo, elevation(d, r, c)), hi = std::max(hi, elevation(d, r, c));
  std::map<long, ReachLine> by_id;
  for (const ReachLine& r : rs) by_id.emplace(r.id, r);
  double worst = 0;
  long worst_from = 0;
  for (const ReachLine& r : rs) {
    double sum = 0, slack = 0;
    for (long at = r.id; at; at = by_id.at(at).receiving) {
      sum += by_id.at(at).slope * by_id.at(at).length_m;
      slack += by_id.at(at).slack();
    }
    if (sum - slack > worst) worst = sum - slack, worst_from = r.id;
  }
  EXPECT_LE(worst, hi - lo) << "the reaches from " << worst_from
                            << " to the outlet fall more than the watershed's relief";
}

// A square cell's reach starts inside the cell or at the outlet of a cell
// draining into it, so it falls no more than from the highest of those
// rasters to its outlet.
void check_cell_reaches_fall_with_the_ground(const Dir& d, const std::vector<ReachLine>& rs) {
  std::map<long, double> bound;  // per reach: highest raster its path may start at
  for (int r = 1; r <= d.nrows; ++r)
    for (int c = 1; c <= d.ncols; ++c)
      if (const long id = d.cell.at(r, c)) {
        auto [it, fresh] = bound.emplace(id, elevation(d, r, c));
        if (!fresh) it->second = std::max(it->second, elevation(d, r, c));
      }
  for (const ReachLine& r : rs)
    if (r.receiving) bound[r.receiving] = std::max(bound[r.receiving], r.outlet_elev);
  for (const ReachLine& r : rs)
    EXPECT_LE(r.slope * r.length_m, bound[r.id] - r.outlet_elev + r.slack())
        << "reach " << r.id << " falls more than the ground above its outlet";
}

void check_square_grid(const Dir& d) {
  const std::vector<double> f = wd::numbers(wd::slurp(d.path / "flowgraf.rpt"));
  const std::vector<std::string> items = wd::items(d.path / "flowgraf.rpt");
  ASSERT_GE(f.size(), 2u);
  EXPECT_EQ(std::stod(items.at(0)), f[0]) << "the grid start must be two separate items";
  EXPECT_EQ(std::stod(items.at(1)), f[1]);
  const int gsr = static_cast<int>(f[0]), gsc = static_cast<int>(f[1]);
  const int p = std::stoi(wd::items(d.path / "karvencnt.inp").at(6));
  ASSERT_EQ((f.size() - 2) % 5, 0u);
  const std::vector<ReachLine> rs = reaches(d);
  const std::vector<long> cells = cell_ids(d);
  std::set<long> reach_ids, cell_set(cells.begin(), cells.end());
  for (const ReachLine& r : rs) reach_ids.insert(r.id);
  for (size_t i = 2; i < f.size(); i += 5) {
    const long id = static_cast<long>(f[i]);
    const int gr = static_cast<int>(f[i + 1]), gc = static_cast<int>(f[i + 2]);
    const int orow = static_cast<int>(f[i + 3]), ocol = static_cast<int>(f[i + 4]);
    EXPECT_TRUE(reach_ids.count(id)) << "grid cell " << id << " has no reach line";
    EXPECT_TRUE(cell_set.count(id)) << "grid cell " << id << " has no cell line";
    // The outlet raster lies in the cell's raster block and carries its number.
    EXPECT_GE(orow, gsr + p * (gr - 1));
    EXPECT_LE(orow, gsr + p * gr - 1);
    EXPECT_GE(ocol, gsc + p * (gc - 1));
    EXPECT_LE(ocol, gsc + p * gc - 1);
    EXPECT_EQ(d.cell.at(orow, ocol), static_cast<uint32_t>(id));
  }
  EXPECT_EQ((f.size() - 2) / 5, rs.size());
  check_reach_chain(rs);
  check_cell_reaches_fall_with_the_ground(d, rs);
  check_chains_fall_with_the_ground(d, rs);
}

void check_amorphous(const Dir& d) {
  const std::vector<ReachLine> rs = reaches(d);
  check_reach_chain(rs);
  check_chains_fall_with_the_ground(d, rs);
  const std::vector<long> cells = cell_ids(d);
  // The subarea lines of one channel stand on consecutive lines.
  std::set<long> done;
  for (size_t i = 0; i < cells.size(); ++i) {
    const long index = cells[i] / 10;
    EXPECT_TRUE(cells[i] % 10 >= 1 && cells[i] % 10 <= 3) << cells[i];
    if (i > 0 && cells[i - 1] / 10 == index) continue;
    EXPECT_TRUE(done.insert(index).second) << "subareas of channel " << index << " are split";
  }
  std::set<long> reach_ids;
  for (const ReachLine& r : rs) reach_ids.insert(r.id);
  EXPECT_EQ(done, reach_ids) << "every channel has a reach and subarea lines";
  for (uint32_t id : d.cell.v) {
    if (id == 0) continue;
    ASSERT_TRUE(std::binary_search(cells.begin(), cells.end(), static_cast<long>(id))) << id;
  }
}

void check_all(const fs::path& path, terrain::KalvorMode mode) {
  const Dir d = open_dir(path);
  check_rasters(d);
  check_network(d);
  if (mode == terrain::KalvorMode::kSquareGrid) {
    check_square_grid(d);
  } else {
    check_amorphous(d);
  }
}

// A valley cut into terraces of 2 m, so that the flood meets long runs of
// rasters of equal height whose directions depend on the order it takes
// them in, and with holes of no data inside, at the edge and scattered.
terrain::Dem terraced_valley_with_holes() {
  terrain::Dem dem = terrain::synthetic_valley(90, 110, 4);
  for (float& z : dem.z.v) z = 2 * std::round(z / 2);
  const float none = std::numeric_limits<float>::quiet_NaN();
  for (int r = 30; r < 36; ++r)
    for (int c = 20; c < 40; ++c) dem.z.at(r, c) = none;
  for (int r = 0; r < 8; ++r)
    for (int c = 60; c < 66; ++c) dem.z.at(r, c) = none;
  for (int k = 0; k < 40; ++k) dem.z.at(5 + (k * 37) % 80, 3 + (k * 53) % 104) = none;
  return dem;
}

// FNV-1a over every file of a folder, by name: each name, a 0, its bytes.
uint64_t folder_hash(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  uint64_t h = 14695981039346656037ULL;
  auto add = [&](char ch) { h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ULL; };
  for (const std::string& name : names) {
    for (char ch : name) add(ch);
    add('\0');
    for (char ch : wd::slurp(dir / name)) add(ch);
  }
  return h;
}

fs::path generate(const std::string& name, terrain::Dem dem, terrain::Settings s) {
  const fs::path out =
      fs::path(testing::TempDir()) / ("terrain_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(out);
  terrain::write_project(terrain::build_project(std::move(dem), s), out, false);
  return out;
}

}  // namespace

// Every byte of two projects, as the generator has always written them: the
// flats' directions follow the flood's order among rasters of equal height,
// and the channel and cell numbers the order of the accumulation, so a faster
// flood or walk must keep both. After a deliberate change of what is
// written, check the new files and take the new sums.
TEST(TerrainProject, TerracesAndHolesGiveTheSameFilesAsAlways) {
  const struct {
    terrain::KalvorMode mode;
    uint64_t hash;
  } kCases[] = {
      {terrain::KalvorMode::kSquareGrid, 0xc0d007fe6f31c544ULL},
      {terrain::KalvorMode::kAmorphous, 0xc2639a973549d87dULL},
  };
  for (const auto& t : kCases) {
    SCOPED_TRACE(t.mode == terrain::KalvorMode::kSquareGrid ? "grid" : "amorph");
    terrain::Settings s;
    s.mode = t.mode;
    s.threshold_ha = 30 * 0.09;  // 30 rasters of 30 m
    s.pixels_per_cell = 6;
    const fs::path out = generate("terraces", terraced_valley_with_holes(), s);
    check_all(out, t.mode);
    EXPECT_EQ(folder_hash(out), t.hash);
    fs::remove_all(out);
  }
}

TEST(TerrainProject, SyntheticValleyHoldsTheInvariantsInBothModes) {
  for (auto mode : {terrain::KalvorMode::kSquareGrid, terrain::KalvorMode::kAmorphous}) {
    SCOPED_TRACE(mode == terrain::KalvorMode::kSquareGrid ? "grid" : "amorph");
    terrain::Settings s;
    s.mode = mode;
    s.threshold_ha = 40 * 0.09;  // 40 rasters of 30 m
    s.pixels_per_cell = 5;
    const fs::path out = generate("synthetic", terrain::synthetic_valley(60, 75, 7), s);
    check_all(out, mode);
    fs::remove_all(out);
  }
}

// The projects the build makes from the bundled DEM, which the viewer uses.
TEST(TerrainProject, BundledGridExampleHoldsTheInvariants) {
  const fs::path dir = fs::path(RILL_BINARY_DIR) / "examples/terrain/jacksboro-grid";
  if (!fs::exists(dir / "generated.txt")) GTEST_SKIP() << "examples not built";
  check_all(dir, terrain::KalvorMode::kSquareGrid);
}

TEST(TerrainProject, BundledAmorphousExampleHoldsTheInvariants) {
  const fs::path dir = fs::path(RILL_BINARY_DIR) / "examples/terrain/jacksboro-amorph";
  if (!fs::exists(dir / "generated.txt")) GTEST_SKIP() << "examples not built";
  check_all(dir, terrain::KalvorMode::kAmorphous);
}

// A valley of 12 x 7 rasters of 10 m draining south down column 4, with a
// pit in its floor; only the bottom edge is lower than its neighbours.
terrain::Dem valley_dem(const std::string& name = "valley", float base_m = 100) {
  terrain::Dem dem;
  dem.name = name;
  dem.cellsize = 10;
  const int rows = 12, cols = 7;
  dem.z = terrain::Grid<float>(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      dem.z.at(r, c) = base_m + 2.0f * (rows - r) + 5.0f * std::abs(c - 3);
  dem.z.at(3, 3) = base_m - 10;  // a pit in the valley floor
  for (int r = 0; r < rows; ++r) dem.z.at(r, 0) += 50, dem.z.at(r, cols - 1) += 50;
  for (int c = 0; c < cols; ++c) dem.z.at(0, c) += 50;
  return dem;
}

terrain::Settings valley_settings(terrain::KalvorMode mode) {
  terrain::Settings s;
  s.mode = mode;
  s.threshold_ha = 10 * 0.01;  // 10 rasters
  s.pixels_per_cell = 2;
  return s;
}

// The pit is filled, the west side is the right bank (looking downstream),
// the east side the left bank, the slope above the channel head its source area.
TEST(TerrainProject, BanksAndSourceAreaOfAValley) {
  const terrain::Dem dem = valley_dem();
  const int rows = dem.z.nrows;
  const terrain::Settings s = valley_settings(terrain::KalvorMode::kAmorphous);
  const terrain::Project p = terrain::build_project(dem, s);
  ASSERT_EQ(p.network.channels.size(), 1u);
  const auto& sub = p.network.subwta;
  EXPECT_EQ(p.drainage.elev.at(3, 3), p.drainage.elev.at(4, 3))
      << "the pit fills to its spill point";
  EXPECT_EQ(p.drainage.outlet, p.drainage.code.index(rows - 1, 3));
  EXPECT_EQ(sub.at(8, 3), 14u);
  EXPECT_EQ(sub.at(8, 1), 12u);
  EXPECT_EQ(sub.at(8, 5), 13u);
  EXPECT_EQ(sub.at(1, 3), 14u) << "the channel head";
  EXPECT_EQ(sub.at(0, 3), 11u);
  EXPECT_EQ(sub.at(1, 2), 11u);
  const fs::path out = generate("valley", dem, s);
  check_all(out, s.mode);
  fs::remove_all(out);
}

// What the viewer reads back carries the project's values in its units:
// counts and resolution in the control file, metres x 100000 in relief.out
// as a signed number (a valley below sea level too), hectares in the Kalvor
// tables.
TEST(TerrainProject, FilesCarryTheValuesInTheViewersUnits) {
  const struct {
    const char* what;
    terrain::KalvorMode mode;
    float base_m;
  } cases[] = {
      {"grid", terrain::KalvorMode::kSquareGrid, 100},
      {"amorph", terrain::KalvorMode::kAmorphous, 100},
      {"grid below sea level", terrain::KalvorMode::kSquareGrid, -200},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    const auto mode = t.mode;
    const terrain::Project p =
        terrain::build_project(valley_dem("valley", t.base_m), valley_settings(mode));
    const fs::path out = generate("units", valley_dem("valley", t.base_m), valley_settings(mode));
    const std::vector<std::string> items = wd::items(out / "karvencnt.inp");
    EXPECT_EQ(items.at(52), "12");
    EXPECT_EQ(items.at(60), "7");
    EXPECT_EQ(items.at(87), "10.000") << "horizontal resolution in metres";

    const Dir d = open_dir(out);
    for (int r = 1; r <= d.nrows; ++r)
      for (int c = 1; c <= d.ncols; ++c) {
        const int32_t v = static_cast<int32_t>(d.relief.at(r, c));
        EXPECT_EQ(v / 100000, p.drainage.elev.at(r - 1, c - 1)) << r << "," << c;
        EXPECT_EQ(v % 100000, 0) << "whole metres in the fixture";
      }

    const double watershed_ha = p.drainage.watershed_rasters * 0.01;  // 10 m rasters
    int outlets = 0;
    const std::vector<std::string> rl = wd::lines(out / "Kalvor_Reach.dat");
    for (size_t i = 7; i < rl.size(); ++i) {
      if (std::stol(wd::field(rl[i], 9)) != 0) continue;
      ++outlets;
      EXPECT_NEAR(std::stod(wd::field(rl[i], 17)), watershed_ha, 0.005) << rl[i];
      EXPECT_GT(std::stod(wd::field(rl[i], 33)), 0) << "length in metres: " << rl[i];
    }
    EXPECT_EQ(outlets, 1);
    double local_ha = 0;
    const std::vector<std::string> cl = wd::lines(out / "Kalvor_Cell.dat");
    for (size_t i = 7; i + 1 < cl.size(); ++i) local_ha += std::stod(wd::field(cl[i], 9));
    EXPECT_NEAR(local_ha, watershed_ha, 0.005 * cl.size()) << "local areas add up to the watershed";
    fs::remove_all(out);
  }
}

// A DEM name holding a line break, a comma and quotes keeps every header to
// its line count and the control file's items in place.
TEST(TerrainProject, AnOddSourceNameKeepsTheHeadersInShape) {
  const std::string name = "some dir/odd\nname,\r\"q\".asc";
  for (auto mode : {terrain::KalvorMode::kSquareGrid, terrain::KalvorMode::kAmorphous}) {
    SCOPED_TRACE(mode == terrain::KalvorMode::kSquareGrid ? "grid" : "amorph");
    const fs::path out = generate("oddname", valley_dem(name), valley_settings(mode));
    check_all(out, mode);
    EXPECT_EQ(wd::items(out / "karvencnt.inp").at(1), "odd name, 'q'.asc");
    fs::remove_all(out);
  }
}

TEST(TerrainProject, SettingsOutsideTheirRangeAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double threshold_ha;
    int pixels_per_cell;
    const char* message;
  } cases[] = {
      {inf, 2, "finite number of hectares"}, {std::nan(""), 2, "finite number of hectares"},
      {-1, 2, "must not be negative"},       {1e30, 2, "exceeds the watershed"},
      {1, -1, "must not be negative"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.threshold_ha);
    terrain::Settings s = valley_settings(terrain::KalvorMode::kSquareGrid);
    s.threshold_ha = c.threshold_ha;
    s.pixels_per_cell = c.pixels_per_cell;
    try {
      terrain::build_project(valley_dem(), s);
      ADD_FAILURE() << "accepted";
    } catch (const terrain::TerrainError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// A value of the Kalvor tables that is not a finite number has no place in
// their fixed columns: the project is refused, naming where it would stand,
// and no folder is left.
TEST(TerrainProject, ANonFiniteTableValueIsRefusedWhereItStands) {
  const terrain::Project valid =
      terrain::build_project(valley_dem(), valley_settings(terrain::KalvorMode::kSquareGrid));
  ASSERT_GE(valid.kalvor.cells.size(), 2u);
  ASSERT_GE(valid.kalvor.reaches.size(), 2u);
  const std::string cell = std::to_string(valid.kalvor.cells[1].id);
  const std::string reach = std::to_string(valid.kalvor.reaches[0].id);
  const struct {
    const char* name;
    std::function<void(terrain::Project&)> spoil;
    std::string message;
  } cases[] = {
      {"a cell's elevation", [](terrain::Project& p) { p.kalvor.cells[1].elev_sum = std::nan(""); },
       "Kalvor_Cell.dat: the mean elevation of cell " + cell + " is not a finite number (nan)"},
      {"a reach's outlet",
       [](terrain::Project& p) {
         p.kalvor.reaches[0].outlet_elev = std::numeric_limits<double>::infinity();
       },
       "Kalvor_Reach.dat: the outlet elevation of reach " + reach +
           " is not a finite number (inf)"},
      {"a cell's slope",
       [](terrain::Project& p) {
         p.kalvor.cells[0].slope_sum = -std::numeric_limits<double>::infinity();
       },
       "Kalvor_Cell.dat: the mean slope of cell " + std::to_string(valid.kalvor.cells[0].id) +
           " is not a finite number (-inf)"},
  };
  const fs::path out = fs::path(testing::TempDir()) / ("nonfinite_" + std::to_string(::getpid()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    terrain::Project p = valid;
    c.spoil(p);
    try {
      terrain::write_project(p, out, false);
      ADD_FAILURE() << "written";
    } catch (const terrain::TerrainError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(out)));
  }
}

TEST(TerrainProject, ReachesOfATiltedVCarryTheSlopesOfItsPlanesAndChannel) {
  terrain::Settings s;
  s.threshold_ha = 200 * 0.01;  // 200 rasters of 10 m: only the middle column
  s.pixels_per_cell = 10;
  const terrain::Project p = terrain::build_project(fixture::tilted_v(120, 61, 10), s);
  const auto& k = p.kalvor;
  ASSERT_EQ(k.cells.size(), k.reaches.size());
  int channel_cells = 0;
  for (size_t j = 0; j < k.cells.size(); ++j) {
    const terrain::KalvorCell& cell = k.cells[j];
    const terrain::KalvorReach& reach = k.reaches[j];
    SCOPED_TRACE("cell " + std::to_string(cell.id));
    const double slope = reach.drop / (reach.length * p.cellsize);
    const bool valley_line = cell.outlet % 61 == 30;
    // The bottom edge gathers the flow lines of the planes that reach it.
    if (cell.grid_row == 12) continue;
    if (cell.channel_rasters) {
      ++channel_cells;
      EXPECT_TRUE(valley_line);
      EXPECT_NEAR(slope, 0.02, 0.002) << "a channel reach falls with the channel";
    } else if (!valley_line && cell.rasters > 10) {
      // Down the planes, diagonally: 0.0465 m/m along a diagonal step. (The
      // strip of one raster at the east edge drains straight out of its cells.)
      EXPECT_NEAR(slope, 0.05, 0.005) << "an overland reach falls with its plane";
    }
    // The channel's own rasters (2 %) pull a channel cell's mean down to 4.7 %.
    EXPECT_NEAR(cell.slope_sum / cell.rasters, 0.05, 0.005) << "the land slope is the plane's";
  }
  EXPECT_EQ(channel_cells, 10) << "one per grid row from the channel head to above the bottom edge";
  const fs::path out = generate("tilted_v", fixture::tilted_v(120, 61, 10), s);
  check_all(out, s.mode);
  fs::remove_all(out);
}

// A long run says which phase it is in: each once, in the order they run.
TEST(TerrainProject, ThePhasesAreToldAsTheyBegin) {
  terrain::Settings s = valley_settings(terrain::KalvorMode::kSquareGrid);
  std::vector<std::string> phases;
  s.progress = [&](const char* phase) { phases.emplace_back(phase); };
  terrain::build_project(valley_dem(), s);
  EXPECT_EQ(phases, (std::vector<std::string>{
                        "filling depressions, flow directions and upslope areas",
                        "tracing the channel network", "dividing the watershed into cells"}));
}

// wsmap on hand-written results and on a whole chain (synthetic terrain ->
// wsprep -> stormcalc -> wsmap): the tables and rasters it writes are read
// back and compared with the results file and the cell map line by line.

#include <gdal.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cell_map.h"
#include "gdal_support.h"
#include "hydrograph.h"
#include "map_error.h"
#include "map_run.h"
#include "prepare.h"
#include "project.h"
#include "results_file.h"
#include "synthetic_valley.h"
#include "working_dir_reader.h"

namespace fs = std::filesystem;

namespace {

const fs::path kStormcalc = fs::path(RILL_BINARY_DIR) / "engine/stormcalc";
const fs::path kWsmap = fs::path(RILL_BINARY_DIR) / "tools/wsmap/wsmap";

fs::path own_folder(const std::string& name) {
  return fs::path(testing::TempDir()) / (name + "_" + std::to_string(::getpid()));
}

void write(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> f(1);
  for (char c : line) {
    if (c == ',')
      f.emplace_back();
    else
      f.back().push_back(c);
  }
  return f;
}

// The call stops with a MapError whose message contains `message`.
void expect_refusal(const std::function<void()>& call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "not refused; expected: " << message;
  } catch (const wsmap::MapError& e) {
    EXPECT_NE(std::string(e.what()).find(message), std::string::npos)
        << "message: " << e.what() << "\nexpected: " << message;
  }
}

// Two cells; every printed value differs, so each column shows where it came
// from. Cell 2 has pesticide leaving it, cell 1 none.
const char* kResults =
    "FEEDLOT\n****\nINITIAL\nTwo cells\n"
    "20.00 10.00 3.00 50.00 2 000 1.50 12.34 5.67\n"
    "0.11 0.12 0.13 0.14 0.15 0.16 0.17 0.18\n****\nSEDIMENT\n"
    "   0.01    0.02  10   1   30.00    0.03    0.04\n"
    "   0.01    0.02  10   1   30.00    0.03    0.04\n"
    "   0.01    0.02  10   1   30.00    0.03    0.04\n"
    "   0.01    0.02  10   1   30.00    0.03    0.04\n"
    "   0.01    0.02  10   1   30.00    0.03    0.04\n"
    "   0.21    0.22  33   2   40.00    0.23    0.24\n****\nSOIL_LOSS\n"
    " 1 000 10.00 1.01 0.00 0.00 1.02 3.03   0.0\n"
    "      9.99   9.99  9.99   9.99   99\n      9.99   9.99  9.99   9.99   99\n"
    "      9.99   9.99  9.99   9.99   99\n      9.99   9.99  9.99   9.99   99\n"
    "      9.99   9.99  9.99   9.99   99\n"
    "      2.01   0.00  2.03   2.04    7\n"
    " 2 000 20.00 1.11 1.12 3.13 1.14 5.15  50.5\n"
    "      9.99   9.99  9.99   9.99   99\n      9.99   9.99  9.99   9.99   99\n"
    "      9.99   9.99  9.99   9.99   99\n      9.99   9.99  9.99   9.99   99\n"
    "      9.99   9.99  9.99   9.99   99\n"
    "      2.11   2.04  2.13   2.14   -3\n****\nNUTRIENT\n"
    " 1 000 10.00       3.01  3.02     3.03  3.04   3.05\n"
    "         4.01  4.02     4.03  4.04  4.05          5.01   5.02   5.03\n"
    " 2 000 20.00       3.11  3.12     3.13  3.14   3.15\n"
    "         4.11  4.12     4.13  4.14  4.15          5.11   5.12   5.13\n****\n"
    "PESTICIDE\n1         atrazine \n"
    "      2 000 20.00  6.01  6.02  6.03  6.04  6.05        6.06  6.07  6.08  6.09  6.10"
    "        6.11  6.12\n****\n";

}  // namespace

TEST(WsmapResults, EachColumnTakesItsValueOfTheResultsFile) {
  const fs::path dir = own_folder("wsmap_columns");
  fs::create_directories(dir);
  write(dir / "two.nps", kResults);
  const wsmap::Results r = wsmap::read_results(dir / "two.nps");
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.outlet_key, 2000);
  std::map<std::string, size_t> at;
  for (size_t c = 0; c < r.columns.size(); ++c) at[r.columns[c].name] = c;
  ASSERT_EQ(r.columns.size(), 27u + 12u);  // with the pesticide columns
  const std::pair<const char*, const char*> cell2[] = {
      {"cell", "2"},
      {"division", "000"},
      {"drainage_area_ac", "20.00"},
      {"cell_runoff_in", "1.11"},
      {"runoff_in_in", "1.12"},
      {"peak_in_cfs", "3.13"},
      {"runoff_out_in", "1.14"},
      {"peak_out_cfs", "5.15"},
      {"upstream_share_pct", "50.5"},
      {"erosion_t_ac", "2.11"},
      {"sediment_in_t", "2.04"},
      {"erosion_t", "2.13"},
      {"sediment_out_t", "2.14"},
      {"deposition_pct", "-3"},
      {"n_cell_attached_lb_ac", "3.11"},
      {"n_attached_out_lb_ac", "3.12"},
      {"n_cell_soluble_lb_ac", "3.13"},
      {"n_soluble_out_lb_ac", "3.14"},
      {"n_soluble_out_ppm", "3.15"},
      {"p_cell_attached_lb_ac", "4.11"},
      {"p_attached_out_lb_ac", "4.12"},
      {"p_cell_soluble_lb_ac", "4.13"},
      {"p_soluble_out_lb_ac", "4.14"},
      {"p_soluble_out_ppm", "4.15"},
      {"cod_cell_lb_ac", "5.11"},
      {"cod_out_lb_ac", "5.12"},
      {"cod_out_ppm", "5.13"},
      {"pest_cell_soluble_lb_ac", "6.01"},
      {"pest_soluble_out_ppm", "6.05"},
      {"pest_cell_attached_lb_ac", "6.06"},
      {"pest_attached_out_ppm", "6.10"},
      {"pest_leached_pct", "6.12"},
  };
  for (const auto& [name, value] : cell2) {
    ASSERT_TRUE(at.count(name)) << name;
    EXPECT_EQ(r.rows[1][at[name]], value) << name;
  }
  // Cell 1 has no pesticide line: no value rather than an invented 0.
  EXPECT_EQ(r.rows[0][at["pest_cell_soluble_lb_ac"]], "");
  EXPECT_EQ(r.rows[0][at["sediment_out_t"]], "2.04");
  EXPECT_EQ(r.pesticide, "atrazine");
  // The units in the names are those given to the band metadata.
  EXPECT_EQ(r.columns[at["erosion_t_ac"]].unit, "t/ac");
  EXPECT_EQ(r.columns[at["peak_out_cfs"]].unit, "cfs");

  std::map<std::string, std::pair<std::string, std::string>> outlet;
  for (const auto& v : r.outlet) outlet[v.name] = {v.value, v.unit};
  EXPECT_EQ(outlet["peak_flow"], std::make_pair(std::string("12.34"), std::string("cfs")));
  EXPECT_EQ(outlet["sediment_yield"], std::make_pair(std::string("5.67"), std::string("t")));
  EXPECT_EQ(outlet["total_yield"], std::make_pair(std::string("0.24"), std::string("t")));
  EXPECT_EQ(outlet["cod_concentration"], std::make_pair(std::string("0.18"), std::string("ppm")));
  fs::remove_all(dir);
}

TEST(WsmapResults, MalformedResultsFilesAreRefusedByLine) {
  const fs::path dir = own_folder("wsmap_bad_results");
  fs::create_directories(dir);
  const std::string good = kResults;
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"not a results file", "hello\n", "two.nps: no INITIAL section; is it a results file"},
      {"short cell line", edited(" 2 000 20.00 1.11 1.12 3.13 1.14 5.15  50.5", " 2 000 20.00"),
       "two.nps line 24: a cell line of SOIL_LOSS has 9 values, this line 3"},
      {"NUTRIENT out of step", edited(" 2 000 20.00       3.11", " 3 000 20.00       3.11"),
       "two.nps line 35: NUTRIENT has cell 3 000 where SOIL_LOSS has cell 2 000"},
      {"pesticide of an unknown cell", edited("      2 000 20.00  6.01", "      7 000 20.00  6.01"),
       "PESTICIDE has cell 7 000, which SOIL_LOSS does not list"},
      {"text for a number", edited("2.11   2.04", "2.11   x.04"),
       "two.nps line 30: 'x.04' in the total line of a SOIL_LOSS cell is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(dir / "two.nps", c.text);
    expect_refusal([&] { wsmap::read_results(dir / "two.nps"); }, c.message);
  }
  fs::remove_all(dir);
}

TEST(WsmapCellMap, PiecesShareTheirCellsRastersByArea) {
  struct Case {
    const char* what;
    int rasters;
    std::vector<int> codes, counts;
  };
  const Case cases[] = {
      {"whole cell", 36, {0}, {36}},
      {"two quarters and a sixteenth", 9, {100, 200, 310}, {4, 4, 1}},
      {"remainders go to the largest share first", 10, {100, 200, 310}, {5, 4, 1}},
      {"fewer rasters than pieces: the first holds the outlet", 1, {100, 210, 221}, {1, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wsprep::piece_raster_counts(c.rasters, c.codes), c.counts) << c.what;
}

TEST(WsmapCellMap, TheFirstPieceLiesAtTheOutletAndTheSmallerOnesUpslope) {
  // One Kalvor cell 7 of 3 x 3 rasters and one raster beside it (column 3)
  // that drains out of the cell on its own. The middle column drains down
  // to the outlet at the bottom, the corners of the bottom row into it.
  wsprep::TerrainDir t;
  t.nrows = 3;
  t.ncols = 4;
  wsprep::GridCell cell;
  cell.id = 7;
  cell.outlet_row = 2;
  cell.outlet_col = 1;
  t.cells = {cell};
  t.cell_of = terrain::Grid<uint32_t>(3, 4, 1);
  t.flow = terrain::Grid<uint8_t>(3, 4, 8);                 // 8: down
  t.flow.at(2, 0) = 6;                                      // right, into the outlet
  t.flow.at(2, 2) = 4;                                      // left, into the outlet
  t.flow.at(0, 3) = t.flow.at(1, 3) = t.flow.at(2, 3) = 6;  // out of the cell to the right
  // 12 rasters in two quarters and a sixteenth: 6 + 5 + 1 (shares 16:16:4,
  // the unit left over to the first). Nearest the outlet by flow first;
  // the rasters draining out of the cell follow by their distance across it.
  const terrain::Grid<int32_t> keys = wsprep::place_pieces(t, {{100, 200, 310}});
  const std::vector<int32_t> expected = {
      7200, 7100, 7200, 7310,  // distances 3 2 3 3
      7100, 7100, 7200, 7200,  //           2 1 2 2
      7100, 7100, 7100, 7200,  //           1 0 1 2: the outlet at column 1
  };
  EXPECT_EQ(keys.v, expected);
}

TEST(WsmapHydrograph, TheListingGivesEachCellsOutflowAtTheMiddleOfItsIncrements) {
  const fs::path dir = own_folder("wsmap_listing");
  fs::create_directories(dir);
  write(dir / "two.nps", kResults);
  const wsmap::Results r = wsmap::read_results(dir / "two.nps");
  // As the engine writes it: two lines of headings, then cell position,
  // increment, top flow, bottom flow, increment duration.
  write(dir / "two.hyd",
        "Column     Increment      Top Flow       Bottom Flow     Duration\n"
        "                              cfs            cfs            secs\n"
        "1      1             0.000000          2.000000         1800.000000\n"
        "1      2             0.000000          1.000000         1800.000000\n"
        "2      1             1.000000          4.000000         3600.000000\n"
        "2      2             0.500000          3.500000         3600.000000\n"
        "2      3             0.250000          0.000000         3600.000000\n");
  ASSERT_TRUE(wsmap::is_hydrograph_listing(dir / "two.hyd"));
  const auto h = wsmap::read_hydrographs(dir / "two.hyd", r, {{"outlet", 2000}, {"cell", 1000}});
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].site, "outlet");
  EXPECT_EQ(h[0].time_h, (std::vector<double>{0.5, 1.5, 2.5}));
  EXPECT_EQ(h[0].flow_cfs, (std::vector<std::string>{"4.000000", "3.500000", "0.000000"}));
  EXPECT_EQ(h[1].time_h, (std::vector<double>{0.25, 0.75}));

  write(dir / "other.hyd", "3      1             0.000000          2.000000         1800.000000\n");
  expect_refusal(
      [&] {
        wsmap::read_hydrographs(dir / "other.hyd", r, {{"outlet", 2000}});
      },
      "other.hyd line 1: cell 3 of the run, but " + (dir / "two.nps").string() +
          " has 2 cells; the listing is of another run");
  // The binary record file of the same suffix is told apart.
  write(dir / "binary.hyd", std::string("\x02\x00\x00\x00\x01", 5));
  EXPECT_FALSE(wsmap::is_hydrograph_listing(dir / "binary.hyd"));
  fs::remove_all(dir);
}

namespace {

// A project, its watershed file and map, and a run of it with the
// hydrograph listing: made once for the chain tests.
class WsmapChain : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    base = own_folder("wsmap_chain");
    fs::remove_all(base);
    fs::create_directories(base);
    make_project(base / "project", 48, 40);
    make_project(base / "other", 40, 40);
    wsprep::Options o;
    o.project = base / "project";
    o.out = base / "w.dat";
    o.landuse = "row-crops";
    o.soil = "B";
    wsprep::prepare(o);
    o.project = base / "other";
    o.out = base / "other.dat";
    wsprep::prepare(o);
    const std::string cmd =
        "cd '" + base.string() + "' && '" + kStormcalc.string() + "' w.dat 1 0 0 h >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  static void TearDownTestSuite() { fs::remove_all(base); }
  static void make_project(const fs::path& dir, int rows, int cols) {
    terrain::Settings s;
    s.pixels_per_cell = 6;
    s.threshold_ha = 3;
    terrain::write_project(terrain::build_project(terrain::synthetic_valley(rows, cols, 11), s),
                           dir, false);
  }
  wsmap::Options options(const std::string& out) const {
    wsmap::Options o;
    o.project = base / "project";
    o.results = base / "w.nps";
    o.out = base / out;
    return o;
  }
  static fs::path base;
};
fs::path WsmapChain::base;

struct Band {
  std::string name, unit;
  std::vector<float> v;
};

struct Tif {
  int rows = 0, cols = 0;
  double gt[6] = {};
  std::string wkt;
  std::vector<Band> bands;
  std::vector<int32_t> keys;  // band 1 as Int32, for the cell map
};

Tif read_tif(const fs::path& path) {
  terrain::gdal::init();
  Tif t;
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  if (!ds) return t;
  t.rows = GDALGetRasterYSize(ds);
  t.cols = GDALGetRasterXSize(ds);
  GDALGetGeoTransform(ds, t.gt);
  t.wkt = GDALGetProjectionRef(ds);
  const size_t n = static_cast<size_t>(t.rows) * t.cols;
  for (int b = 1; b <= GDALGetRasterCount(ds); ++b) {
    GDALRasterBandH band = GDALGetRasterBand(ds, b);
    Band x{GDALGetDescription(band), "", std::vector<float>(n)};
    if (const char* u = GDALGetMetadataItem(band, "UNIT", nullptr)) x.unit = u;
    EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, t.cols, t.rows, x.v.data(), t.cols, t.rows,
                           GDT_Float32, 0, 0),
              CE_None);
    if (b == 1) {
      t.keys.resize(n);
      EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, t.cols, t.rows, t.keys.data(), t.cols, t.rows,
                             GDT_Int32, 0, 0),
                CE_None);
    }
    t.bands.push_back(std::move(x));
  }
  GDALClose(ds);
  return t;
}

}  // namespace

TEST_F(WsmapChain, TheTablesAndRastersCarryTheResultsFileCellByCell) {
  const wsmap::Options o = options("maps");
  wsmap::Options with_cell = o;
  const wsmap::Summary s = wsmap::map_results(with_cell);
  EXPECT_TRUE(s.note.empty()) << s.note;

  // cells.csv against the results file, line by line.
  const std::vector<std::string> nps = wd::lines(base / "w.nps");
  const std::vector<std::string> csv = wd::lines(o.out / "cells.csv");
  size_t soil = 0, nutrient = 0;
  while (nps.at(soil) != "SOIL_LOSS") ++soil;
  while (nps.at(nutrient) != "NUTRIENT") ++nutrient;
  ASSERT_GT(csv.size(), 10u);
  const std::vector<std::string> header = csv_fields(csv[0]);
  EXPECT_EQ(header.size(), 27u);
  std::map<int32_t, std::vector<std::string>> by_key;
  for (size_t k = 1; k < csv.size(); ++k) {
    SCOPED_TRACE("cells.csv line " + std::to_string(k + 1));
    const std::vector<std::string> f = csv_fields(csv[k]);
    std::vector<std::string> expected = words(nps.at(soil + 1 + 7 * (k - 1)));
    const std::vector<std::string> total = words(nps.at(soil + 7 * k));
    const std::vector<std::string> n = words(nps.at(nutrient + 1 + 2 * (k - 1)));
    const std::vector<std::string> p = words(nps.at(nutrient + 2 * k));
    expected.insert(expected.end(), total.begin(), total.end());
    expected.insert(expected.end(), n.begin() + 3, n.end());
    expected.insert(expected.end(), p.begin(), p.end());
    ASSERT_EQ(f, expected);
    by_key[std::stoi(f[0]) * 1000 + std::stoi(f[1])] = f;
  }
  EXPECT_EQ(nps.at(soil + 7 * (csv.size() - 1) + 1), "****");
  EXPECT_EQ(by_key.size(), s.model_cells);

  // results.tif: the project's grid, each raster its cell's values.
  const Tif relief = read_tif(base / "project/relief.tif");
  const Tif map = read_tif(base / "w.cells.tif");
  const Tif res = read_tif(o.out / "results.tif");
  ASSERT_EQ(res.bands.size(), header.size());
  EXPECT_EQ(res.rows, relief.rows);
  EXPECT_EQ(res.cols, relief.cols);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(res.gt[i], relief.gt[i]);
  EXPECT_EQ(res.wkt, relief.wkt);
  for (size_t b = 0; b < header.size(); ++b) EXPECT_EQ(res.bands[b].name, header[b]);
  EXPECT_EQ(res.bands[12].unit, "t");  // sediment_out_t

  // The project's own cell.out tells inside from outside and whole cells.
  const std::vector<uint32_t> kalvor =
      wd::binary_raster(base / "project/cell.out", relief.rows, relief.cols, 4).v;
  size_t pieces = 0, inside = 0;
  for (size_t i = 0; i < map.keys.size(); ++i) {
    const int32_t key = map.keys[i];
    if (kalvor[i] == 0) {
      ASSERT_EQ(key, 0) << "raster " << i;
      for (const Band& band : res.bands) ASSERT_TRUE(std::isnan(band.v[i])) << band.name;
      continue;
    }
    ++inside;
    ASSERT_EQ(static_cast<uint32_t>(key / 1000), kalvor[i]) << "raster " << i;
    pieces += key % 1000 != 0;
    const std::vector<std::string>& f = by_key.at(key);
    for (size_t b = 0; b < header.size(); ++b)
      ASSERT_EQ(res.bands[b].v[i], std::strtof(f[b].c_str(), nullptr))
          << header[b] << " at raster " << i << " of cell " << key;
  }
  EXPECT_EQ(inside, s.mapped_rasters);
  EXPECT_GT(pieces, 0u) << "the fixture should have cells cut by the watershed's edge";

  // The hydrograph leaving the outlet, as the listing gives it.
  const std::vector<std::string> hyd = wd::lines(o.out / "hydrograph.csv");
  ASSERT_GT(hyd.size(), 2u);
  EXPECT_EQ(hyd[0], "site,cell,division,time_h,flow_cfs");
  EXPECT_EQ(csv_fields(hyd[1])[0], "outlet");
  const std::string svg = wd::slurp(o.out / "hydrograph.svg");
  EXPECT_NE(svg.find("Time (h)"), std::string::npos);
  EXPECT_NE(svg.find("Flow (cfs)"), std::string::npos);
  for (const char* f : {"outlet.csv", "cells.gpkg"}) EXPECT_TRUE(fs::exists(o.out / f)) << f;
}

TEST_F(WsmapChain, ResultsThatDoNotMatchTheProjectOrMapAreRefusedNamingBoth) {
  const std::string nps = wd::slurp(base / "w.nps");
  const fs::path map = base / "w.cells.tif", bad_map = base / "bad.cells.tif";
  // The last SOIL_LOSS cell block and its NUTRIENT lines.
  const size_t soil_end = nps.find("****", nps.find("SOIL_LOSS"));
  size_t last_cell = soil_end;
  for (int l = 0; l < 8; ++l) last_cell = nps.rfind('\n', last_cell - 1);
  ++last_cell;
  const size_t nut_end = nps.find("****", nps.find("NUTRIENT"));
  size_t last_nut = nut_end;
  for (int l = 0; l < 3; ++l) last_nut = nps.rfind('\n', last_nut - 1);
  ++last_nut;
  auto without_last = [&] {
    std::string s = nps;
    s.erase(last_nut, nut_end - last_nut);
    s.erase(last_cell, soil_end - last_cell);
    return s;
  };
  const size_t first_cell = nps.find('\n', nps.find("SOIL_LOSS")) + 1;
  const size_t first_nut = nps.find('\n', nps.find("NUTRIENT")) + 1;
  const std::string first_number = words(nps.substr(first_cell, 40))[0];
  auto renumbered = [&] {
    // The first cell called 999 in both sections: the same count, another cell.
    std::string s = nps;
    s.replace(first_nut, first_number.size(), "999");
    s.replace(first_cell, first_number.size(), "999");
    return s;
  };
  const fs::path results = base / "w.nps";
  struct Case {
    const char* what;
    std::string nps;  // results file text; empty: the run's own
    fs::path cells;   // cell map; empty: the run's own
    std::string message;
  };
  const Case cases[] = {
      {"another count", without_last(), "",
       bad_map.string() + " and " + (base / "bad.nps").string() +
           " do not match: the results file lists "},
      {"another cell", renumbered(), "",
       bad_map.string() + " and " + (base / "bad.nps").string() +
           " do not match: the map has cell " + first_number + " "},
      {"the map of another project", "", base / "other.cells.tif",
       (base / "other.cells.tif").string() + " is not on the grid of " +
           (base / "project/relief.tif").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wsmap::Options o = options("refused");
    if (!c.nps.empty()) {
      write(base / "bad.nps", c.nps);
      fs::copy_file(map, bad_map, fs::copy_options::overwrite_existing);
      o.results = base / "bad.nps";
    }
    if (!c.cells.empty()) o.cells = c.cells;
    expect_refusal([&] { wsmap::map_results(o); }, c.message);
    EXPECT_FALSE(fs::exists(o.out)) << "a folder made for a refused run goes with it";
  }
  (void)results;
}

TEST_F(WsmapChain, TheCommandRefusesToReplaceTheProjectOrAFolder) {
  fs::create_directories(base / "maps2/results.tif");  // a folder where an output goes
  struct Case {
    const char* what;
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"output over a folder", "project w.nps --out maps2",
       "maps2/results.tif: exists and is not a regular file; it is not replaced"},
      {"output into the project", "project w.nps --out project",
       "project: is the terrain project; the maps go to a folder of their own"},
      {"hydrograph of a cell that is not there", "project w.nps --out maps3 --cell 99999",
       "--cell 99999: w.nps has no such cell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cmd =
        "cd '" + base.string() + "' && '" + kWsmap.string() + "' " + c.args + " >out.txt 2>err.txt";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1);
    EXPECT_EQ(wd::slurp(base / "err.txt"), "wsmap: " + c.message + "\n");
  }
  EXPECT_TRUE(fs::is_directory(base / "maps2/results.tif"));
  EXPECT_FALSE(fs::exists(base / "maps2/cells.csv"));
}

// A link at an output's name is replaced, not followed; an output named like
// an input through a link is refused; the partial files of dead runs go.
TEST_F(WsmapChain, LinksAreReplacedAndPartialsOfDeadRunsRemoved) {
  const fs::path dir = base / "maps_links";
  fs::create_directories(dir);
  std::ofstream(base / "victim.txt") << "keep me";
  fs::create_symlink(base / "victim.txt", dir / "cells.csv");
  fs::create_symlink("/dev/null", dir / "outlet.csv");
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  // This process is the run itself: the parent stands for another live run.
  const std::string d = std::to_string(dead), live = std::to_string(::getppid());
  const std::vector<std::string> stale = {".partial-" + d + "-cells.gpkg",
                                          ".partial-" + d + "-cells.gpkg-journal"};
  const std::string kept = ".partial-" + live + "-cells.gpkg";
  for (const std::string& name : stale) std::ofstream(dir / name) << "left";
  std::ofstream(dir / kept) << "left";

  wsmap::map_results(options("maps_links"));
  for (const char* name : {"cells.csv", "outlet.csv"}) {
    EXPECT_FALSE(fs::is_symlink(dir / name)) << name;
    EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
  }
  EXPECT_EQ(wd::slurp(base / "victim.txt"), "keep me");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(fs::exists(dir / kept));

  // The cell map given through a link that stands at an output's name.
  fs::create_directories(base / "maps_map");
  fs::create_symlink(base / "w.cells.tif", base / "maps_map/results.tif");
  wsmap::Options o = options("maps_map");
  o.cells = base / "maps_map/results.tif";
  expect_refusal(
      [&] { wsmap::map_results(o); },
      (base / "maps_map/results.tif").string() + ": is an input of this run; it is not replaced");
  EXPECT_TRUE(fs::is_symlink(base / "maps_map/results.tif"));
}

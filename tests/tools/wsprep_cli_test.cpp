// The wsprep command on the bundled DEM's project, and the engine run on what
// it wrote: DEM -> terrain project -> watershed input -> stormcalc.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dem.h"
#include "project.h"
#include "synthetic_valley.h"
#include "working_dir_reader.h"

namespace fs = std::filesystem;

namespace {

// Drives the built wsprep command through the shell in a scratch folder of its own for each test,
// and judges it by exit status, captured output and the files left behind. The fixture makes the
// folder before a test and removes it afterwards, and run() carries each command line in and its
// results out. Two tests build a terrain project, prepare it and hand the written file to the
// engine; where the engine binary is absent they skip, but only after wsprep's own checks have
// been made.
const fs::path kWsprep = fs::path(RILL_BINARY_DIR) / "tools/wsprep/wsprep";
const fs::path kStormcalc = fs::path(RILL_BINARY_DIR) / "engine/stormcalc";

struct Outcome {
  int status;
  std::string out, err;
};

// Changing into dir first lets cmd use bare file names and puts the two capture files there. With
// &&, a failed cd keeps cmd from running elsewhere.
Outcome run(const fs::path& dir, const std::string& cmd) {
  const std::string line = "cd '" + dir.string() + "' && " + cmd + " >out.txt 2>err.txt";
  const int rc = std::system(line.c_str());
  // std::system returns a wait status, so the exit code has to be unpacked. A shell that did not
  // exit normally gives -1, which equals none of the statuses expected here (0, 1 and 2).
  Outcome o{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, wd::slurp(dir / "out.txt"),
            wd::slurp(dir / "err.txt")};
  // The captures are read first and then removed, so the folder holds only what the tests and
  // commands made themselves.
  fs::remove(dir / "out.txt");
  fs::remove(dir / "err.txt");
  return o;
}

class WsprepCli : public testing::Test {
 protected:
  void SetUp() override {
    // The test name and process ID keep tests running in parallel processes out of each other's
    // folder.
    base = fs::path(testing::TempDir()) /
           ("wsprep_cli_" +
            std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
  }
  void TearDown() override { fs::remove_all(base); }
  fs::path base;
};

}  // namespace

TEST_F(WsprepCli, TheBundledDemRunsThroughTheEngine) {
  // The project of the README's example: the bundled DEM, square grid.
  terrain::Settings s;
  s.threshold_ha = 120;
  // Ten rasters a side is what the expected console line repeats as "10 x 10 rasters"; another
  // size would also change its count of 481 cells.
  s.pixels_per_cell = 10;
  terrain::write_project(
      terrain::build_project(terrain::read_raster(std::string(RILL_SOURCE_DIR) +
                                                  "/examples/terrain/jacksboro-dem.asc"),
                             s),
      base / "jacksboro-grid", false);

  const Outcome prep = run(base, "'" + kWsprep.string() +
                                     "' jacksboro-grid --out jacksboro.dat --landuse row-crops "
                                     "--soil B --rain 3 --storm-type II --ei 50 --report "
                                     "cells.csv");
  ASSERT_EQ(prep.status, 0) << prep.err;
  EXPECT_NE(prep.out.find("wsprep: 481 Kalvor cells of 10 x 10 rasters"), std::string::npos)
      << prep.out;
  EXPECT_NE(prep.out.find("difference"), std::string::npos);
  // The spreads of the values handed to the model, and a row of the report
  // for every model cell of the file.
  for (const char* what :
       {"land slope from ", "slope length from ", "curve number from ", "channel slope from "})
    EXPECT_NE(prep.out.find(std::string("\nwsprep: ") + what), std::string::npos) << prep.out;
  const std::vector<std::string> report = wd::lines(base / "cells.csv");
  const std::vector<std::string> data = wd::lines(base / "jacksboro.dat");
  ASSERT_GT(data.size(), 4u);
  // The third number of the file's fifth line is the count of model cells. The report has one line
  // for each and a header, so 481 cells would need 482 lines.
  EXPECT_EQ(static_cast<double>(report.size()), 1 + wd::numbers(data[4]).at(2));
  EXPECT_EQ(report.at(0).rfind("cell,division,area_ac,", 0), 0u);

  // Skipping leaves the test here, which is why everything that needs wsprep alone stands above.
  if (!fs::exists(kStormcalc)) GTEST_SKIP() << "the engine is not built";
  const Outcome model = run(base, "'" + kStormcalc.string() + "' jacksboro.dat 1 0 0");
  // A failure shows the last 2000 characters of the output; the condition keeps the start from
  // wrapping below zero when the output is shorter.
  EXPECT_EQ(model.status, 0) << model.out.substr(model.out.size() > 2000 ? model.out.size() - 2000
                                                                         : 0);
  EXPECT_EQ(model.out.find("nan"), std::string::npos);
  EXPECT_EQ(model.out.find("PROBLEM"), std::string::npos);
  EXPECT_EQ(model.out.find("ERROR"), std::string::npos);
  EXPECT_NE(model.out.find("FINISHED"), std::string::npos);
  EXPECT_EQ(wd::slurp(base / "error.log"), "No Errors Detected");
  for (const char* suffix : {"nps", "gis"}) {
    const std::string text = wd::slurp(base / ("jacksboro." + std::string(suffix)));
    EXPECT_EQ(text.find("nan"), std::string::npos) << suffix;
  }

  // Routing gathers every cell into the outlet: its drainage area (the first
  // figure of the INITIAL section's third line) is the cells' total area.
  const std::size_t at = prep.out.find("cell area ");
  ASSERT_NE(at, std::string::npos) << prep.out;
  // The label is 10 characters long, so the figure starts at at + 10, and stod stops at the unit
  // after it.
  const double cells_total = std::stod(prep.out.substr(at + 10));
  std::istringstream results(wd::slurp(base / "jacksboro.nps"));
  std::string line;
  // If no INITIAL line exists the loop runs to the end of the file, and the asserted getline below
  // then fails.
  while (std::getline(results, line) && line != "INITIAL") {
  }
  std::getline(results, line);  // the watershed's identification
  ASSERT_TRUE(std::getline(results, line));
  const double outlet_area = std::stod(line);
  // The tolerance is relative because both areas are read from printed text: 12,000 acres may
  // differ by 1.2.
  EXPECT_NEAR(outlet_area, cells_total, 1e-4 * cells_total) << line;
}

// Header text longer than the engine reads is cut to fit, with a note, so the
// engine reads the header lines where they are.
TEST_F(WsprepCli, LongProjectPathsGiveHeadersTheEngineReads) {
  const std::string name(110, 'p');  // the title line passes its 148 characters too
  terrain::Settings s;
  s.pixels_per_cell = 6;
  s.threshold_ha = 3;
  terrain::write_project(terrain::build_project(terrain::synthetic_valley(48, 40, 7), s),
                         base / name, false);
  const Outcome prep =
      run(base, "'" + kWsprep.string() + "' " + name + " --out w.dat --landuse row-crops --soil B");
  ASSERT_EQ(prep.status, 0) << prep.err;
  for (const char* note :
       {"wsprep: note: header line 1 is cut from 164 to the 147 characters the engine reads\n",
        "wsprep: note: header line 3 is cut from 126 to the 97 characters the engine reads\n"})
    EXPECT_NE(prep.out.find(note), std::string::npos) << prep.out;
  const std::vector<std::string> header = wd::lines(base / "w.dat");
  ASSERT_GT(header.size(), 4u);
  EXPECT_EQ(header[0].size(), 147u);
  // "Terrain project " is 16 characters, so with the name the line has 126; the cut to 97 leaves
  // 81 of the 110 letters.
  EXPECT_EQ(header[2], ("Terrain project " + name).substr(0, 97));
  if (!fs::exists(kStormcalc)) GTEST_SKIP() << "the engine is not built";
  const Outcome model = run(base, "'" + kStormcalc.string() + "' w.dat 1 0 0");
  EXPECT_EQ(model.status, 0) << model.err << model.out.substr(0, 2000);
  EXPECT_EQ(wd::slurp(base / "error.log"), "No Errors Detected");
}

TEST_F(WsprepCli, UsageErrorsAndRefusedInputKeepTheOldOutput) {
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // command runs.
  std::ofstream(base / "old.dat") << "keep me";
  // The folder "dir" does not exist either, so status 2 in its rows shows that bad options are
  // refused before the project is looked at. Only the row with complete options gets as far as the
  // directory, and status 1.
  const struct {
    const char* args;
    int status;
    const char* message;
  } cases[] = {
      {"", 2, "no project directory"},
      {"dir --out old.dat --landuse row-crops", 2, "give either --soil or --soil-raster"},
      {"dir --out old.dat --landuse row-crops --soil B --rain 0", 2, "--rain must be above 0"},
      {"dir --out old.dat --landuse row-crops --soil B --storm-type ABCD", 2, "--storm-type"},
      {"missing --out old.dat --landuse row-crops --soil B", 1, "missing: not a directory"},
      {"dir --out old.dat --landuse row-crops --soil B --report", 2,
       "wsprep: --report: 1 required value missing\nusage: wsprep "},
      {"dir --out old.dat --landuse row-crops --soil B --ei nan", 2,
       "wsprep: --ei needs a finite number, not 'nan'\nusage: wsprep "},
      {"dir --out old.dat --landuse row-crops --soil B --drainage", 2,
       "wsprep: unknown option --drainage\nusage: wsprep "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome o = run(base, "'" + kWsprep.string() + "' " + c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
  // One check after the loop is enough, since a write by any of the cases would still show.
  EXPECT_EQ(wd::slurp(base / "old.dat"), "keep me");

  const Outcome help = run(base, "'" + kWsprep.string() + "' --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("fallow row-crops row-crops-contoured small-grain meadow pasture woods"),
            std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("Soils of the default tables: A B C D"), std::string::npos);
  EXPECT_NE(help.out.find("(default 3.0)"), std::string::npos);
}

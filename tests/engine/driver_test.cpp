// The stormcalc run driver: command line, banners, files and exit status.
#include "model/driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// What one run leaves for the checks: the exit status and the full console text. The status starts
// at -1, which none of the tests expects.
struct Outcome {
  int status = -1;
  std::string console;
};

// Runs the driver in this process as if called from a shell: the program name is put in front, so
// callers pass only what follows it. A stop comes back as a status through exit_status instead of
// ending the test program. Pass `keep` to set up the Run beforehand or to look at its switches and
// trace afterwards; otherwise a local one is used.
Outcome run_args(std::vector<std::string> args, stormcalc::Run* keep = nullptr) {
  args.insert(args.begin(), "stormcalc");
  stormcalc::Run local;
  stormcalc::Run& run = keep != nullptr ? *keep : local;
  // Declared after the local Run, so the capture is destroyed before the Run it is attached to.
  testing::Console console(run);
  Outcome out;
  out.status = testing::exit_status([&] { return run_stormcalc(run, args); });
  out.console = console.text();
  return out;
}

// A watershed of n plain cells in a chain draining out of the last one.
std::string chain_watershed(int n, const char* control = "1 0 0 0 0 0") {
  std::string text = "chain\n" + std::string(control) + "\nid\ndescription\n10.0 0 " +
                     std::to_string(n) + " 0 0 1 484\nII 35 0 2.5 0.8\n";
  for (int i = 1; i <= n; ++i) {
    // Each cell takes six lines. The third number of the first line is the receiving cell, i + 1:
    // with n = 3 the flow goes 1, 2, 3 and then to 4, a number no cell has, which is the outlet.
    text += std::to_string(i) + " 0 " + std::to_string(i + 1) +
            " 0 3 78 85002 1\n300 0.15 0.32 0.2 0.6 0.29 40\n5 0 0 0 0 0 0\n"
            "CHANNEL 3 0 0 0.5 0 0\n660 0 0 2 8\n0.035 0 0 0 0\n";
  }
  return text;
}

const char* const kUsage =
    "\nTORVA LVB version 5.00 modified to use Kinnell L factor\n\n"
    "Supply the following command line arguments:\n\n"
    "     stormcalc wshed.dat 0 1 1\n\n"
    "Where 'wshed.dat' is the name of the data file to be analyzed.\n"
    "and the 0 or 1 determines whether or not TORVA should produce.\n"
    "a GIS formatted output file.  The second 0 or 1 flag is an \n"
    "indicator to turn on the creation of the binary files.  The third\n"
    "0 or 1 flag is to turn on the file creation for the source acct\n";

const char* const kBanner =
    "TORVA-X version 1.00    updated 16 March 2004  \nErosion via USLE-M lite \n";

// gtest builds a new fixture object for each test, so each one starts in its own empty scratch
// folder. The tests use bare file names, which resolve there.
class Driver : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
  void copy_small_example() {
    fs::copy(testing::example_path("small/small.dat"), "small.dat");
    fs::copy(testing::example_path("small/DEBUG.FLG"), "DEBUG.FLG");
  }
};

TEST_F(Driver, UsageWithFewerThanTwoArguments) {
  // A data file name alone is still too few: the GIS flag has to follow it. Both cases count as a
  // request for help and end with status 0.
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"w.dat"}}) {
    Outcome out = run_args(args);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.console, kUsage);
  }
  // Even with a data file name given, no results file or error.log may appear.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(Driver, MissingDataFileLeavesAnEmptyResultsFile) {
  Outcome out = run_args({"none.dat", "0"});
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.console, std::string(kBanner) + "Error: Data file [none.dat] not present...\n");
  // Output names come from the data file name by replacing its last three characters, so none.dat
  // gives none.nps.
  ASSERT_TRUE(fs::exists("none.nps"));
  EXPECT_EQ(fs::file_size("none.nps"), 0u);
  // Results of an earlier run under that name are kept.
  write_file("none.nps", "earlier results\n");
  EXPECT_EQ(run_args({"none.dat", "0"}).status, 1);
  EXPECT_EQ(read_file("none.nps"), "earlier results\n");
}

TEST_F(Driver, SmallExampleRunsThroughItsPhases) {
  copy_small_example();
  stormcalc::Run run;
  // The clock is read on both sides of the run to give an upper limit for the elapsed time it
  // prints.
  const std::time_t before = std::time(nullptr);
  Outcome out = run_args({"small.dat", "0", "0", "0"}, &run);
  const std::time_t after = std::time(nullptr);
  EXPECT_EQ(out.status, 0);
  std::string expected = kBanner;
  expected += "\n reading input data file \n";
  for (int i = 1; i <= 6; ++i) {
    expected += "  " + std::to_string(i) +
                " ... Reading in Cell Information                     <TORVA 5.00>\r";
  }
  expected += "\n running loop to calc flow paths\n";
  // Found at 0 means the console starts with exactly this text: banner, reading heading, six
  // progress lines and the next heading.
  EXPECT_EQ(out.console.find(expected), 0u) << out.console;
  // Each phase adds its own progress and trace lines after its heading, so
  // the later headings are checked for their order only.
  std::size_t at = expected.size();
  for (const char* heading :
       {"\n calculatiing erosion in cells \n", "\n routing sediment\n", "\n outputing results\n"}) {
    // Each search begins where the last heading was found, so a heading that comes too early is
    // not found. After one miss the position is npos and the later searches fail as well.
    at = out.console.find(heading, at);
    EXPECT_NE(at, std::string::npos) << heading << out.console;
  }
  const std::string closing =
      "\n\nTORVA-X version 1.00    updated 16 March 2004    FINISHED \nelapsed time ";
  const std::size_t closing_at = out.console.find(closing);
  ASSERT_NE(closing_at, std::string::npos) << out.console;
  // Whole-second clock readings: a short run shows 0 unless it straddles a
  // second boundary, and never more than the seconds the test saw pass.
  int elapsed = -1;
  // elapsed stays -1 when no number follows the closing text, and the check for at least 0 then
  // fails.
  std::sscanf(out.console.c_str() + closing_at + closing.size(), "%d", &elapsed);
  EXPECT_GE(elapsed, 0);
  EXPECT_LE(elapsed, after - before);
  EXPECT_NE(out.console.find(closing + std::to_string(elapsed) + " seconds\n"), std::string::npos);

  EXPECT_EQ(read_file("error.log"), "No Errors Detected");
  EXPECT_TRUE(fs::exists("small.nps"));
  EXPECT_TRUE(fs::exists("small.vt1"));  // A1 of the example's DEBUG.FLG
  EXPECT_FALSE(fs::exists("small.vt2"));
  EXPECT_FALSE(fs::exists("small.gis"));
  EXPECT_TRUE(run.trace.c(8));
  EXPECT_EQ(run.num_cells, 6);
}

TEST_F(Driver, DebugFlagsOnlyForWatershedsBelowNineCells) {
  copy_small_example();
  // Both sides of the limit, with the same DEBUG.FLG in the folder: 8 cells read it and get the A1
  // table and C8, 9 cells leave both off.
  for (int n : {8, 9}) {
    std::string name = "chain" + std::to_string(n) + ".dat";
    write_file(name, chain_watershed(n));
    stormcalc::Run run;
    EXPECT_EQ(run_args({name, "0"}, &run).status, 0);
    std::string table = "chain" + std::to_string(n) + ".vt1";
    EXPECT_EQ(fs::exists(table), n == 8) << n;
    EXPECT_EQ(run.trace.c(8), n == 8) << n;
  }
}

TEST_F(Driver, SwitchArguments) {
  // The control line is all zeros, so anything switched on below comes from the arguments. It also
  // keeps the error checks off, which the last check of this test relies on.
  write_file("w.dat", chain_watershed(2, "0 0 0 0 0 0"));
  struct Case {
    std::vector<std::string> args;
    bool gis, source, sediment, listing;
  };
  // After the data file name come the GIS, binary-file and source accounting flags by position,
  // while the letters s and h also work as switches. In the last case "10" counts as 1 and turns
  // GIS on, "x" turns nothing on that is checked here, and "12" counts as 1 and turns source
  // accounting on. The upper-case S works like s.
  const Case cases[] = {
      {{"w.dat", "1"}, true, false, false, false},
      {{"w.dat", "0", "1", "1"}, false, true, false, false},
      {{"w.dat", "0", "0", "0", "s"}, false, false, true, false},
      {{"w.dat", "S", "H"}, false, false, true, false},  // upper-case H is no switch
      {{"w.dat", "0", "0", "0", "h", "N", "d"}, false, false, false, true},
      {{"w.dat", "10", "x", "12"}, true, true, false, false},  // first character counts
  };
  for (const Case& c : cases) {
    // All cases share one folder and one data file name, so files of the case before must go or
    // the checks for absence would see them.
    for (const char* f : {"w.gis", "w.hyd", "w.imp"}) fs::remove(f);
    stormcalc::Run run;
    EXPECT_EQ(run_args(c.args, &run).status, 0);
    EXPECT_EQ(run.switches.gis, c.gis) << c.args[1];
    EXPECT_EQ(fs::exists("w.gis"), c.gis) << c.args[1];
    EXPECT_EQ(run.switches.source_accounting, c.source) << c.args[1];
    EXPECT_EQ(run.trace.sediment(), c.sediment) << c.args[1];
    EXPECT_EQ(run.switches.hydrograph_listing, c.listing) << c.args[1];
    EXPECT_EQ(fs::exists("w.hyd"), c.listing);
    if (!c.listing) continue;
    // The headers, then one line per increment of each routed cell.
    const std::string hyd = read_file("w.hyd");
    // rfind with start 0 can only match at the front, so this tests that the file begins with the
    // header and does not search the rest.
    EXPECT_EQ(hyd.rfind("Column  Increment      Top Flow        Bottom Flow     Duration\n"
                        "                         cfs               cfs           secs   \n",
                        0),
              0u);
    // The leading newline ties the match to a line start: column 1, increment 1.
    EXPECT_NE(hyd.find("\n1      1             "), std::string::npos);
    EXPECT_EQ(read_file("w.imp"),
              "Column  Imp.     Number of   Imp. Peak Flow    Base Duration    Duration\n"
              "                 Increments        cfs              secs           secs\n");
  }
  EXPECT_FALSE(fs::exists("error.log"));  // error checks off in this file
}

TEST_F(Driver, ResultsWrittenWithOrWithoutTheGisFile) {
  write_file("w.dat", chain_watershed(3, "0 0 0 0 0 0"));
  Outcome with_gis = run_args({"w.dat", "1"});
  ASSERT_EQ(with_gis.status, 0);
  // Read now, because the second run writes the same w.nps again.
  const std::string results = read_file("w.nps");
  const std::string gis = read_file("w.gis");
  // Without this the file of the first run would still be there when the check below looks for its
  // absence.
  fs::remove("w.gis");
  Outcome without = run_args({"w.dat", "0"});
  ASSERT_EQ(without.status, 0);
  EXPECT_FALSE(fs::exists("w.gis"));
  EXPECT_EQ(read_file("w.nps"), results);

  // The third header line of the data file, "id", comes back under INITIAL.
  EXPECT_EQ(results.rfind("FEEDLOT\n****\nINITIAL\nid\n", 0), 0u) << results;
  for (const char* name : {"\nSEDIMENT\n", "\nSOIL_LOSS\n", "\nNUTRIENT\n"}) {
    EXPECT_NE(results.find(name), std::string::npos) << name;
  }
  // The chain has no pesticide data, yet the section is still written, with a 0 as its only
  // content.
  const std::string tail = "****\nPESTICIDE\n0\n****\n";
  // A shorter file would make the start position below wrap around and substr throw, so the test
  // ends here first.
  ASSERT_GE(results.size(), tail.size());
  EXPECT_EQ(results.substr(results.size() - tail.size()), tail);
  EXPECT_EQ(gis.rfind("******* GIS SOIL LOSS OUTPUT *******\n", 0), 0u) << gis;
  EXPECT_NE(gis.find("******* GIS NUTRIENT OUTPUT *******\n"), std::string::npos);
  // The output's progress comes after its heading.
  const std::size_t heading = with_gis.console.find("\n outputing results\n");
  EXPECT_LT(heading, with_gis.console.find("3 ... Nutrient Output Being Created"));
}

TEST_F(Driver, RefusedRunsWriteNothing) {
  write_file("bin.dat", chain_watershed(2, "0 0 1 0 0 0"));
  write_file("w.nps", chain_watershed(2));
  write_file("ab", chain_watershed(2));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The three data files fail on their names or switches. bin.dat has the binary-file switch on,
  // so together with h two writers would want bin.hyd. For w.nps the derived results name is the
  // data file itself. "ab" has two characters where three are to be replaced.
  const Case cases[] = {
      {{"bin.dat", "0", "0", "0", "h"},
       "\nError: the binary-file switch of data file [bin.dat] and the hydrograph listing switch h "
       "both write bin.hyd; leave one of them off\n"},
      {{"w.nps", "0"},
       "\nError: output file [w.nps] is the data file [w.nps]; it would be overwritten. Rename the "
       "data file.\n"},
      {{"ab", "0"},
       "\nError: data file name [ab] is too short: its last three characters are replaced to name "
       "the output files\n"},
  };
  for (const Case& c : cases) {
    Outcome out = run_args(c.args);
    // The whole console is compared, so a reading heading or progress line between banner and
    // message would fail.
    EXPECT_EQ(out.status, 1) << c.args[0];
    // Refused before reading: the banner, then the message.
    EXPECT_EQ(out.console, kBanner + std::string(c.message));
  }
  EXPECT_FALSE(fs::exists("bin.nps"));
  EXPECT_FALSE(fs::exists("bin.hyd"));
  EXPECT_EQ(read_file("w.nps"), chain_watershed(2));  // the data survived
  // Without the listing switch the binary-file run goes ahead.
  EXPECT_EQ(run_args({"bin.dat", "0"}).status, 0);
}

// Every file in the scratch folder but the data file and error.log, by name.
std::map<std::string, std::string> earlier_files(const std::string& data) {
  // Maps names to contents, so comparing two maps catches a file that was added, removed or
  // changed. The iterator also lists names that begin with a dot, which brings hidden working
  // files into the comparison. error.log is left out because a stop rewrites it.
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::directory_iterator(".")) {
    const std::string name = e.path().filename().string();
    if (name != data && name != "error.log") files[name] = read_file(name);
  }
  return files;
}

// Replaces the first match only. A text that does not occur fails the test and comes back
// unchanged, so an edit of the example file cannot quietly turn a bad case into a good one.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A run that stops leaves every file of the run before it as it was (and no
// hidden file of its own); error.log holds its report.
TEST_F(Driver, StoppedRunsLeaveTheEarlierFilesAndReportInErrorLog) {
  copy_small_example();
  const std::string good = read_file("small.dat");
  // The list holds the program name, but run_args adds it itself, so the calls below pass the list
  // from its second entry on.
  const std::vector<std::string> args = {"stormcalc", "small.dat", "1", "0", "0", "h"};
  ASSERT_EQ(run_args({args.begin() + 1, args.end()}).status, 0);
  const std::map<std::string, std::string> before = earlier_files("small.dat");
  // Makes sure there is something to lose: with few or no earlier files, the comparison after each
  // stop would prove little.
  ASSERT_TRUE(before.count("small.nps") && before.count("small.gis") && before.count("small.vt1"));

  // Only the width is nan; the other numbers are those of the example's first channel, printed in
  // full because the message lists the whole description.
  const char* const kChannel =
      "ERROR: Channel description in column 1 is not a finite number (width nan, depth "
      "0.500000, side slope 8.000000, channel slope 2.000000, length 660.000000, mannings "
      "0.035000, depth relation 0.000000 x A^0.000000, width relation 0.000000 x A^0.000000, "
      "cell area 10.000000(acres), land slope 3.500000, overland mannings 0.150000)\n";
  struct Case {
    const char* name;
    const char* from;  // replaced once in the example
    const char* to;
    const char* message;  // the console's last text
    const char* heading;  // of the report
    int cell;
    const char* dump;  // a line of the report's data dump
  };
  // Each case spoils one value. 1e999 is beyond the range of a double and is read as infinity, so
  // it tests a different path from a written nan: as rainfall it only shows up later, as a
  // slope-length factor of -nan. Cell 0 in the report means the error belongs to no single cell,
  // as with the peak factor or the cell count.
  const Case cases[] = {
      {"base area nan", "10.0 0 6", "nan 0 6", "ERROR: Area of column 1 is not a finite number\n",
       "Error Occured in the Cell Division routine!!\n", 1,
       "INPUT:  Base Cell Area (acres):    nan \n"},
      {"base area 1e999", "10.0 0 6", "1e999 0 6",
       "ERROR: Area of column 1 is not a finite number\n",
       "Error Occured in the Cell Division routine!!\n", 1,
       "INPUT:  Base Cell Area (acres):    inf \n"},
      {"peak factor nan", "1 484.0", "1 nan",
       "Error: the peak rate factor of the triangular hydrograph gives a rising fraction of nan; "
       "it must be above 0\n",
       "Error Occured in the ROUTING routine!!\n", 0, "INPUT:  Peak factor value:         nan \n"},
      {"rainfall 1e999", "II 35.0 0.0 2.5", "II 35.0 0.0 1e999",
       "Error: upland erosion of cell 1 (cell number 1) cannot be computed: slope-length factor "
       "is -nan\n",
       "Error Occured in the upland erosion routine!!\n", 1,
       "INPUT:  slope-length factor: -nan \n"},
      {"channel width nan", "CHANNEL 3.0", "CHANNEL nan", kChannel,
       "Error Occured in the Channel description routine!!\n", 1, "INPUT:  width nan, depth "},
      {"no cells", "10.0 0 6", "10.0 0 0",
       "Error: Data file [small.dat]: header line 5 gives 0 cells; a watershed needs at least 1 "
       "cell\n",
       "Error Occured while running the watershed!!\n", 0, "INPUT:  Data file: small.dat \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built from the good text each time, so the faults of the cases do not add up.
    write_file("small.dat", replaced(good, c.from, c.to));
    // The stopped run's hidden files go with it.
    const Outcome out = run_args({args.begin() + 1, args.end()});
    EXPECT_EQ(out.status, 1);
    testing::expect_last_message(out.console, c.message);
    // An exact match also rules out new files, hidden ones included.
    EXPECT_EQ(earlier_files("small.dat"), before);

    std::string message = c.message;
    // Turns the console text into the form the report uses. "ERROR: Area of column 1 is not a
    // finite number" loses everything up to the first space, then its newline, and is expected as
    // "ERROR #1    Area of column 1 is not a finite number" with a space and a blank line behind
    // it.
    message = message.substr(message.find(' ') + 1);  // "ERROR #1" stands for its first word
    message.pop_back();
    const std::string log = read_file("error.log");
    EXPECT_EQ(
        log.rfind(c.heading + format_text("Error occured while processing cell..%d \n", c.cell), 0),
        0u)
        << log;
    EXPECT_EQ(testing::report_error_lines(log), "ERROR #1    " + message + " \n\n");
    // Joined to the heading in one search string, so the dump must begin with this line.
    EXPECT_NE(log.find(std::string("Data Dump........\n") + c.dump), std::string::npos) << log;
  }
}

// A name held by a folder or a device is refused and left as it is; a link
// at an output name is replaced and its target kept.
TEST_F(Driver, OutputNamesHeldByOtherFiles) {
  write_file("w.dat", chain_watershed(2));
  // A complete run first, so that w.nps, w.gis and error.log all exist and can be moved aside in
  // turn.
  ASSERT_EQ(run_args({"w.dat", "1"}).status, 0);
  const std::string results = read_file("w.nps");
  struct Case {
    const char* name;
    const char* held;  // the output name
    bool folder;       // else a named pipe
    const char* message;
  };
  // With error.log blocked the same message appears twice, once for the run's own use of the log
  // and once when the stop tries to write its report there; a last line then says that the report
  // is lost.
  const Case cases[] = {
      {"folder at the results", "w.nps", true,
       "\nError: output file [w.nps] exists and is not a regular file; it is left as it is. Move "
       "it away or rename the data file.\n"},
      {"pipe at the GIS file", "w.gis", false,
       "\nError: output file [w.gis] exists and is not a regular file; it is left as it is. Move "
       "it away or rename the data file.\n"},
      // The stop's report cannot be written either.
      {"folder at error.log", "error.log", true,
       "\nError: output file [error.log] exists and is not a regular file; it is left as it is. "
       "Move it away or rename the data file.\n"
       "\nError: output file [error.log] exists and is not a regular file; it is left as it is. "
       "Move it away or rename the data file.\n"
       "\nError: could not write the error report to error.log\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string keep = fs::exists(c.held) ? read_file(c.held) : "";
    // Parks the real file so that a folder or pipe can take its name. It is moved back at the end
    // of the loop, so each case starts with the full set.
    fs::rename(c.held, "kept");
    if (c.folder) {
      fs::create_directory(c.held);
    } else {
      // A plain open of a pipe for writing waits until someone reads from it, so a driver that
      // opened the name before looking at its type would hang here.
      ASSERT_EQ(::mkfifo(c.held, 0644), 0);
    }
    Outcome out = run_args({"w.dat", "1"});
    EXPECT_EQ(out.status, 1);
    testing::expect_last_message(out.console, c.message);
    // The object that held the name must still be there with its type unchanged, not replaced by
    // an output file.
    EXPECT_EQ(fs::status(c.held).type(), c.folder ? fs::file_type::directory : fs::file_type::fifo);
    fs::remove(c.held);
    fs::rename("kept", c.held);
    EXPECT_EQ(read_file(c.held), keep);
  }
  EXPECT_EQ(read_file("w.nps"), results);

  fs::create_directory("elsewhere");
  write_file("elsewhere/victim.txt", "keep me\n");
  fs::remove("w.gis");
  // A driver that opened w.gis for writing would follow the link and overwrite victim.txt; putting
  // a finished file in place of the name leaves the target alone.
  fs::create_symlink("elsewhere/victim.txt", "w.gis");
  ASSERT_EQ(run_args({"w.dat", "1"}).status, 0);
  EXPECT_EQ(read_file("elsewhere/victim.txt"), "keep me\n");
  // symlink_status does not follow links, so a regular file here means that the link itself is
  // gone.
  EXPECT_EQ(fs::symlink_status("w.gis").type(), fs::file_type::regular);
  EXPECT_EQ(read_file("w.nps"), results);
  for (const fs::directory_entry& e : fs::directory_iterator(".")) {
    EXPECT_EQ(e.path().filename().string().find(".partial-"), std::string::npos) << e.path();
  }
}

// A storm type word that names no distribution runs as type III, with a
// warning when the TR-55 peak discharge reads it.
TEST_F(Driver, StormTypeOtherThanTheFourRunsAsTypeThreeWithAWarning) {
  const std::string chain = chain_watershed(3, "0 0 0 0 0 0");
  // The reference run uses the proper name III. The newline in the search text ties it to the
  // start of the storm line, so the whole type word is replaced.
  write_file("w.dat", replaced(chain, "\nII 35", "\nIII 35"));
  ASSERT_EQ(run_args({"w.dat", "0"}).status, 0);
  const std::string type_three = read_file("w.nps");
  struct Case {
    const char* name;
    const char* type;
    const char* method;  // hydrology method on header line 5
    bool warns;
  };
  // "ii" is not read as II: it runs as type III and warns, while the digit 3 is accepted without a
  // warning. The last case uses method 1, which does not read the storm type, so even an unknown
  // word gives no warning.
  const Case cases[] = {
      {"lower case", "ii", "0", true},
      {"type four", "IV", "0", true},
      {"a word", "XYZ", "0", true},
      {"three", "III", "0", false},
      {"three as a digit", "3", "0", false},
      {"empirical peak rate reads no type", "IV", "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = replaced(chain, "\nII 35", std::string("\n") + c.type + " 35");
    // The 3 in front is the cell count of the chain and the number after it the method; for method
    // 0 the text stays the same.
    text = replaced(text, " 3 0 0 1 484", std::string(" 3 ") + c.method + " 0 1 484");
    write_file("w.dat", text);
    Outcome out = run_args({"w.dat", "0"});
    ASSERT_EQ(out.status, 0);
    // The heading of the next phase is part of the search text, so the warning must come right
    // before the flow path loop.
    const std::string warning = format_text(
        "\nWarning: storm type [%s] of data file [w.dat] is not I, IA, II or III; the run uses "
        "type III.\n\n running loop to calc flow paths\n",
        c.type);
    EXPECT_EQ(out.console.find(warning) != std::string::npos, c.warns) << out.console;
    // The reference was made with method 0, so the results of a method 1 run are not compared with
    // it.
    if (*c.method == '0') {
      EXPECT_EQ(read_file("w.nps"), type_three);
    }
  }
}

// The reader's threads and stretch and the writer's threads and chunks
// change no byte of any file or of the console.
TEST_F(Driver, WorkSharingChangesNoByte) {
  copy_small_example();
  const std::vector<std::string> args = {"small.dat", "1", "0", "1", "h"};
  // Runs the example with the given sharing and returns all its files and the console in one map.
  // Each call overwrites the files of the one before, which is why their contents are copied out
  // here.
  auto run_with = [&](const WorkSharing& sharing) {
    stormcalc::Run run;
    run.sharing = sharing;
    Outcome out = run_args(args, &run);
    EXPECT_EQ(out.status, 0);
    std::map<std::string, std::string> files = earlier_files("small.dat");
    // The elapsed seconds may differ when a run straddles a second.
    const std::size_t elapsed = out.console.find("elapsed time ");
    // Cuts out the rest of the elapsed time line and keeps everything before and after it, so a
    // different number of seconds does not count as a difference.
    files["console"] =
        out.console.substr(0, elapsed) + out.console.substr(out.console.find('\n', elapsed));
    for (const char* table : {"small.vt1", "small.vt2", "small.vt3"}) {
      // The page line holds the time of day.
      if (files.count(table) != 0) files[table] = files[table].substr(0, 200);
    }
    return files;
  };
  const auto plain = run_with({});
  // The last number is the cells per writer chunk. The example has six cells, so chunks of 1, 2
  // and 5 give six, three and two pieces, and with 5 the last piece holds a single cell.
  const WorkSharing shared[] = {{3, 64, 3, 1}, {2, 512, 2, 2}, {4, 0, 4, 5}};
  for (const WorkSharing& s : shared) {
    SCOPED_TRACE(std::to_string(s.read_threads) + " reading, chunks of " +
                 std::to_string(s.write_chunk_cells));
    EXPECT_EQ(run_with(s), plain);
  }
}

TEST_F(Driver, BadDataFilesEndWithStatusOne) {
  std::string good = chain_watershed(3);
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"truncated last cell", good.substr(0, good.size() - 20),
       "\nError: Data file [bad.dat] ends before the block of cell 3 of 3 is complete (cell number "
       "3); the file is incomplete\n"},
      {"more cells than bytes", "t\n1 0 0 0 0 0\nid\nd\n10.0 0 2000000000 0 0 1 484\nII 1 0 2 0\n",
       "\nError: Data file [bad.dat]: header line 5 gives 2000000000 cells, more than its 58 bytes "
       "can hold\n"},
      {"a binary file",
       std::string("\x7f\x45\x4c\x46\x02\x01\x01\0\0\0\0\0", 12) + std::string(300, '\xff'),
       "\nError: Data file [bad.dat]: header line 5 gives 0 cells; a watershed needs at least 1 "
       "cell\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("bad.dat", c.text);
    Outcome out = run_args({"bad.dat", "0"});
    EXPECT_EQ(out.status, 1);
    // Only the end of the console is compared, as the banner and any progress of the reading come
    // before the message.
    testing::expect_last_message(out.console, c.message);
  }
}

}  // namespace
}  // namespace stormcalc

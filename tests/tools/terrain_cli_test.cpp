// The terraingen command: messages, exit status, and a working directory
// that appears whole or not at all.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "project.h"
#include "working_dir_reader.h"

namespace fs = std::filesystem;

namespace {

// Runs the built generator as a child process and checks what a user would see: exit status, both
// output streams and the entries left on disk. run() sends the streams to temporary files and
// returns their text in an Outcome. The fixture gives each test an empty folder, base, and deletes
// it afterwards; expect_only() compares its entries with an expected set, so a leftover partial
// folder fails a test just as a missing project does.
const fs::path kProgram = fs::path(RILL_BINARY_DIR) / "tools/terrain/terraingen";

// AddressSanitizer reserves terabytes of address space: a program built with
// it cannot start under an address-space limit.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RILL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(RILL_ASAN)
#define RILL_ASAN 1
#endif
#ifdef RILL_ASAN
// With false, the case that sets ulimit -v is skipped; the program would otherwise die at start
// and never print the message the case compares.
constexpr bool kAddressSpaceLimits = false;
#else
constexpr bool kAddressSpaceLimits = true;
#endif

// status is the exit code, or -1 if the shell did not exit normally, a value no case expects.
// run() fills the fields by position, so err has to stay before out.
struct Outcome {
  int status;
  std::string err;
  std::string out;
};

// A folder of the test's own: ctest may run tests side by side.
fs::path own_folder(const std::string& name) {
  // Builds a name and creates nothing, e.g. terrain_cli_HelpAndVersion_4711 for process 4711.
  // current_test_info() is null outside a running test, so call this from a fixture or test body.
  return fs::path(testing::TempDir()) /
         (name + "_" + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
          std::to_string(::getpid()));
}

Outcome run(const std::string& args, const std::string& prefix = "") {
  // += appends to the name without a slash, so the two files lie beside base rather than in it and
  // expect_only() does not count them.
  const fs::path err = own_folder("terraingen") += ".err";
  const fs::path out = own_folder("terraingen") += ".out";
  const std::string cmd = prefix + "'" + kProgram.string() + "' " + args + " >'" + out.string() +
                          "' 2>'" + err.string() + "'";
  // The inner sh runs prefix and program together, so the program inherits a limit set by prefix
  // while the test process keeps its own. The command is one double-quoted argument: args and
  // prefix must not hold a double quote, a dollar sign or a backtick, or the outer shell would act
  // on them.
  const int rc = std::system(("sh -c \"" + cmd + "\"").c_str());
  Outcome result{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, wd::slurp(err), wd::slurp(out)};
  fs::remove(err);
  fs::remove(out);
  return result;
}

class TerrainCli : public testing::Test {
 protected:
  void SetUp() override {
    base = own_folder("terrain_cli");
    fs::remove_all(base);
    fs::create_directories(base);
  }
  fs::path write_dem(const std::string& name, const std::string& values) {
    // The header promises 16 numbers but values is written unchecked, so a case can supply too
    // few. The stream is a temporary, closed at the end of the statement, before the program reads
    // the file.
    std::ofstream(base / name) << "ncols 4\nnrows 4\nxllcorner 0\nyllcorner 0\ncellsize 30\n"
                               << values;
    return base / name;
  }
  // Nothing but `keep` may stand in the base folder: no output, no leftovers.
  void expect_only(const std::set<std::string>& keep) {
    std::set<std::string> names;
    // directory_iterator also returns names with a leading dot, so a forgotten .out.partial-123
    // folder is seen. Only the top level is compared, not what the folders hold.
    for (const auto& e : fs::directory_iterator(base)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, keep);
  }
  void TearDown() override { fs::remove_all(base); }
  fs::path base;
};

}  // namespace

TEST_F(TerrainCli, BadDemsFailWithAMessageAndLeaveNoDirectory) {
  const struct {
    const char* values;
    const char* message;
  } cases[] = {
      {"7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7", "the DEM is flat"},
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", "cannot read row 4"},
      {"1 2 3 4 5 nan 7 8 9 10 11 12 13 14 15 16", "not a finite elevation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values);
    const fs::path dem = write_dem("bad.asc", c.values);
    const Outcome r = run("--dem '" + dem.string() + "' --out '" + (base / "out").string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    expect_only({"bad.asc"});
  }
  // 4294967299 is 2^32 + 3 and 4294967297 is 2^32 + 1: cut to 32 bits they would become 3 and 1
  // and pass as ordinary sizes, so the range has to be checked before narrowing.
  const struct {
    const char* args;
    int status;
    const char* message;  // the first line of standard error
  } options[] = {
      {"--synthetic 40", 2, "terraingen: --synthetic needs ROWSxCOLS, e.g. 4000x4000"},
      {"--synthetic 4294967299x30", 2, "terraingen: --synthetic is out of range: '4294967299'"},
      {"--synthetic 30x30 --cell-size 4294967297", 2,
       "terraingen: --cell-size is out of range: '4294967297'"},
      {"--synthetic 30x30 --raster-size inf", 2,
       "terraingen: --raster-size needs a finite number, not 'inf'"},
      {"--synthetic 30x30 --raster-size nan", 2,
       "terraingen: --raster-size needs a finite number, not 'nan'"},
      {"--synthetic 30x30 --raster-size -30", 1,
       "terraingen: the raster size must be a finite number greater than 0 m"},
      {"--synthetic 30x30 --threshold-ha inf", 2,
       "terraingen: --threshold-ha needs a finite number, not 'inf'"},
      {"--synthetic 30x30 --threshold-ha 0", 2,
       "terraingen: --threshold-ha must be more than 0 ha"},
      {"--synthetic 30x30 --threshold-ha -2", 2,
       "terraingen: --threshold-ha must be more than 0 ha"},
      {"--synthetic 30x30 --cell-size 0", 2, "terraingen: --cell-size must be at least 1 raster"},
      {"--synthetic 30x30 --seed 1.5", 2, "terraingen: --seed needs a whole number, not '1.5'"},
      {"--synthetic 30x30 --mode square", 2, "terraingen: --mode is grid or amorph, not 'square'"},
      {"--synthetic 30x30 --colour red", 2, "terraingen: unknown option --colour"},
  };
  for (const auto& o : options) {
    SCOPED_TRACE(o.args);
    const Outcome r = run(std::string(o.args) + " --out '" + (base / "out").string() + "'");
    EXPECT_EQ(r.status, o.status) << "usage errors exit with 2, refused input with 1";
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), o.message) << r.err;
    if (o.status == 2) {
      EXPECT_NE(r.err.find("\nusage: terraingen "), std::string::npos) << r.err;
    }
  }
  expect_only({"bad.asc"});
}

TEST_F(TerrainCli, HelpAndVersion) {
  const Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: terraingen (--dem FILE", 0), 0u) << help.out;
  const Outcome version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "terraingen " RILL_VERSION "\n");
}

// Raster sizes a project cannot record and terrains the memory cannot hold
// stop before anything is computed; an unusual raster size is warned of.
TEST_F(TerrainCli, RasterSizesAndMemoryAreCheckedFirst) {
  const std::string out = (base / "out").string();
  // err is compared in full, out_line only with the start of standard output, where an empty one
  // matches anything. ulimit -v counts units of 1024 bytes: 1000000 of them are 1.024 billion
  // bytes, shown as 1.0 GB. 400 million rasters at 12.0 GB come to about 30 bytes each.
  const struct {
    const char* what;
    std::string prefix, args;
    int status;
    std::string err, out_line;
  } cases[] = {
      {"raster below half a millimetre", "", "--synthetic 30x30 --raster-size 0.0001", 1,
       "terraingen: the raster size is 0.0001 m; the project records it to the millimetre, so "
       "it must be at least 0.0005 m, and no raster is wider than the Earth (40000 km)\n",
       ""},
      {"raster wider than the Earth", "", "--synthetic 30x30 --raster-size 1e30", 1,
       "terraingen: the raster size is 1e+30 m; the project records it to the millimetre, so "
       "it must be at least 0.0005 m, and no raster is wider than the Earth (40000 km)\n",
       ""},
      {"more than the address space allowed", "ulimit -v 1000000; ", "--synthetic 20000x20000", 1,
       "terraingen: a terrain of 20000 x 20000 rasters needs about 12.0 GB of memory, and 1.0 GB "
       "is available; it is not started\n",
       ""},
      {"raster of 20 km", "", "--synthetic 30x30 --raster-size 20000 --force", 0, "",
       "terraingen: warning: the raster size is 20000 m, outside the 1 cm to 10 km of terrain "
       "models; check the unit of the DEM\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.prefix.empty() && !kAddressSpaceLimits) continue;
    const Outcome r = run(c.args + " --out '" + out + "'", c.prefix);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out.rfind(c.out_line, 0), 0u) << r.out;
  }
  expect_only({"out"});
}

// The trap ignores the signal for a file grown too large, and the program inherits that: a write
// past the limit then returns an error instead of killing the program, which can report it and
// clean up. The limit is 80 blocks of 512 bytes, 40960 bytes, while 200 x 200 values of 4 bytes
// take 160000.
TEST_F(TerrainCli, AFailedWriteLeavesNothingBehind) {
  // Files may grow to 40 kB only: the rasters of a 200 x 200 terrain cannot be written.
  const Outcome r = run("--synthetic 200x200 --out '" + (base / "out").string() + "'",
                        "trap '' XFSZ; ulimit -f 80; ");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("writing failed"), std::string::npos) << r.err;
  expect_only({});
}

TEST_F(TerrainCli, ReplacesOnlyItsOwnDirectoriesAndOnlyWithForce) {
  const std::string out = (base / "out").string();
  ASSERT_EQ(run("--synthetic 30x30 --out '" + out + "'").status, 0);
  EXPECT_TRUE(fs::exists(base / "out/generated.txt"));
  const Outcome again = run("--synthetic 30x30 --out '" + out + "'");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("use --force"), std::string::npos) << again.err;
  EXPECT_EQ(run("--synthetic 40x30 --out '" + out + "' --force").status, 0);
  // Entry 52 holds the number of rows; 40 instead of the first run's 30 shows that the files were
  // really replaced, which the exit status alone would not.
  EXPECT_EQ(wd::items(base / "out/karvencnt.inp").at(52), "40");

  fs::create_directories(base / "mine");
  std::ofstream(base / "mine/notes.txt") << "keep me";
  const Outcome foreign = run("--synthetic 30x30 --force --out '" + (base / "mine").string() + "'");
  EXPECT_EQ(foreign.status, 1);
  EXPECT_EQ(foreign.err, "terraingen: " + (base / "mine").string() +
                             ": holds notes.txt, not written by this generator; it is not "
                             "replaced\n");
  EXPECT_EQ(wd::slurp(base / "mine/notes.txt"), "keep me");
  // Refused before anything is computed: a terrain too large to compute
  // meets the folder's refusal first.
  const Outcome first =
      run("--synthetic 32767x32767 --force --out '" + (base / "mine").string() + "'");
  // The same text as for the small terrain shows the order of the checks: 32767 x 32767 rasters at
  // about 30 bytes each need some 32 GB, so on a machine with less memory a memory check made
  // first would give another message.
  EXPECT_EQ(first.err, foreign.err);
  expect_only({"out", "mine"});
}

// A project folder is replaced only while it holds nothing but the files of
// a project: whatever a user put beside them is named and kept.
TEST_F(TerrainCli, ForceKeepsAProjectHoldingAnythingElse) {
  const fs::path out = base / "out";
  ASSERT_EQ(run("--synthetic 30x30 --out '" + out.string() + "'").status, 0);
  // make gets the full path of the entry and puts it into a finished project. Opening the pipe for
  // reading would block for want of a writer, so the check has to go by the entry's type;
  // relief.tif as a folder shows that a known name is not enough.
  const struct {
    const char* what;
    const char* entry;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"a user's file", "notes.txt", [](const fs::path& p) { std::ofstream(p) << "keep me"; }},
      {"a user's folder", "runs", [](const fs::path& p) { fs::create_directories(p / "a"); }},
      {"a named pipe", "fifo", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }},
      {"a folder at a project file's name", "relief.tif",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directories(p);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run("--synthetic 30x30 --force --out '" + out.string() + "'").status, 0);
    c.make(out / c.entry);
    const std::string karvencnt = wd::slurp(out / "karvencnt.inp");
    const Outcome r = run("--synthetic 40x30 --force --out '" + out.string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "terraingen: " + out.string() + ": holds " + c.entry +
                         ", not written by this generator; it is not replaced\n");
    EXPECT_TRUE(fs::exists(fs::symlink_status(out / c.entry)));
    EXPECT_EQ(wd::slurp(out / "karvencnt.inp"), karvencnt);
    fs::remove_all(out / c.entry);
  }
  // The files a project holds are exactly those --force may replace.
  std::set<std::string> names;
  // The last case took relief.tif away, so this also shows that --force replaces a project with a
  // file missing.
  ASSERT_EQ(run("--synthetic 30x30 --force --out '" + out.string() + "'").status, 0);
  for (const auto& e : fs::directory_iterator(out)) names.insert(e.path().filename().string());
  // Sets are compared, so the order in kProjectFiles is free, but a new output file has to be
  // added there too or this fails.
  EXPECT_EQ(names, std::set<std::string>(std::begin(terrain::kProjectFiles),
                                         std::end(terrain::kProjectFiles)));
  expect_only({"out"});
}

// A link at the output's name is replaced by the project; the folder it named
// stays as it was. Partial folders of runs that no longer run are removed,
// those of a live run kept.
TEST_F(TerrainCli, LinksAreReplacedAndPartialsOfDeadRunsRemoved) {
  fs::create_directories(base / "elsewhere");
  std::ofstream(base / "elsewhere/notes.txt") << "keep me";
  fs::create_symlink(base / "elsewhere", base / "out");
  // A child that exits at once and is waited for yields a process number that now belongs to no
  // process; until waitpid() reaps it, it would remain as a zombie and its number would still
  // count as in use. _exit() keeps the child from running the test program's exit handlers.
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  // A failed fork() gives -1, and waitpid(-1) would wait for whichever child comes first.
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const std::string stale = ".out.partial-" + std::to_string(dead);
  const std::string live = ".out.partial-" + std::to_string(::getpid());
  for (const std::string& name : {stale, live}) {
    fs::create_directories(base / name / "sub");
    std::ofstream(base / name / "relief.out") << "left";
  }
  EXPECT_EQ(run("--synthetic 30x30 --out '" + (base / "out").string() + "'").status, 1);
  const Outcome r = run("--synthetic 30x30 --force --out '" + (base / "out").string() + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  // symlink_status() does not follow links, so a link to a folder, still in place, would fail
  // here.
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(base / "out")));
  EXPECT_TRUE(fs::exists(base / "out/generated.txt"));
  EXPECT_EQ(wd::slurp(base / "elsewhere/notes.txt"), "keep me");
  // stale is not in the set, so its folder, with the subfolder and file inside, must be gone,
  // while live must still stand.
  expect_only({"out", "elsewhere", live});
}

TEST_F(TerrainCli, AnOutputFolderThatCannotBeCreatedIsNamedInASentence) {
  std::ofstream(base / "file") << "not a folder";
  // The parent is a regular file, so creating the folder fails with ENOTDIR, whose system text
  // ends the expected sentence.
  const fs::path out = base / "file/project";
  const Outcome r = run("--synthetic 30x30 --out '" + out.string() + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "terraingen: cannot create the output folder " + out.string() + " (Not a directory)\n");
  expect_only({"file"});
}

// A DEM in degrees is reprojected and the console says how; with
// --no-reproject it is refused and nothing is written.
TEST_F(TerrainCli, AGeographicDemIsReprojectedOrRefused) {
  // GDAL takes the coordinate system of an ASCII grid from a .prj file with the same stem, here
  // deg.prj. The grid starts at 10 degrees east, and (10 + 180) / 6 = 31.67 puts it in the 32nd
  // zone, thus EPSG:32632.
  std::ofstream(base / "deg.asc") << "ncols 5\nnrows 5\nxllcorner 10\nyllcorner 50\n"
                                     "cellsize 0.001\n"
                                     "9 8 7 8 9\n8 7 6 7 8\n7 6 5 6 7\n6 5 4 5 6\n5 4 3 4 5\n";
  std::ofstream(base / "deg.prj") << "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\","
                                     "6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
                                     "UNIT[\"degree\",0.0174532925199433]]";
  const std::string dem = (base / "deg.asc").string();
  const Outcome refused =
      run("--dem '" + dem + "' --no-reproject --out '" + (base / "o").string() + "'");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("terraingen: " + dem +
                             ": the DEM is in geographic coordinates (degrees), and --no-reproject "
                             "is given; reproject it first, e.g. with: gdalwarp -t_srs EPSG:32632 "
                             "-r bilinear -tr "),
            std::string::npos)
      << refused.err;
  expect_only({"deg.asc", "deg.prj"});
  const Outcome done = run("--dem '" + dem + "' --out '" + (base / "o").string() + "'");
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_NE(done.out.find("terraingen: " + dem +
                          ": reprojected from geographic coordinates (WGS 84 "
                          "(EPSG:4326)) to UTM zone 32, WGS 84 / UTM zone 32N (EPSG:32632), "
                          "bilinear, raster size "),
            std::string::npos)
      << done.out;
}

// Whole runs of the engine compared with golden files: the console, error.log,
// every output file and a dump of the whole run state (every field of every
// cell record, after the source lists). Any change in what the engine
// computes or writes shows here, so speed work can prove it changed nothing.
//
// The goldens live in tests/engine/goldens/<case>/. An artefact up to 64 KiB
// is kept whole; a larger one as its size and FNV-1a hash (a file
// <name>.fnv1a). When an artefact differs, the test writes what it got to
// a folder it names, for a diff against a fresh set of goldens.
//
// Regenerate the goldens with the code of the tree (after a change that is
// meant to alter the outputs, and only then):
//   tools/update-goldens [BUILD_DIR]
// which runs this test with RILL_UPDATE_GOLDENS=1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "model/driver.h"
#include "run/run.h"
#include "run_state_dump.h"

namespace stormcalc {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

constexpr std::size_t kWholeGoldenLimit = 64 * 1024;
constexpr const char* kHashSuffix = ".fnv1a";

fs::path golden_root() {
  return fs::path(RILL_SOURCE_DIR) / "tests/engine/goldens";
}

bool updating_goldens() {
  const char* v = std::getenv("RILL_UPDATE_GOLDENS");
  return v != nullptr && std::string(v) == "1";
}

std::string fnv1a_line(const std::string& bytes) {
  uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char line[80];
  std::snprintf(line, sizeof line, "bytes %zu fnv1a64 %016llx\n", bytes.size(),
                static_cast<unsigned long long>(h));
  return line;
}

// DEBUG.FLG with every verification table, trace section and routine trace on.
std::string all_debug_flags() {
  std::string text;
  for (int k = 0; k < 7; ++k) text += "comment line\n";
  for (int n = 1; n <= Trace::kTableSwitches; ++n) text += "A" + std::to_string(n) + " table 1\n";
  for (int k = 0; k < 4; ++k) text += "comment line\n";
  for (int n = 1; n <= Trace::kSectionSwitches; ++n) {
    text += "B" + std::to_string(n) + " section 1\n";
  }
  for (int k = 0; k < 4; ++k) text += "comment line\n";
  for (int n = 1; n <= Trace::kRoutineSwitches; ++n) {
    text += "C" + std::to_string(n) + " routine 1\n";
  }
  return text;
}

// A wsgen watershed with its control line replaced: data checks, source
// accounting, binary and pesticide files on.
void generated_watershed(int cells, const std::string& name) {
#ifdef RILL_WSGEN
  const std::string wsgen = RILL_WSGEN;
#else
  GTEST_SKIP() << "the watershed generator is not built (RILL_TOOLS off)";
  const std::string wsgen;
#endif
  const std::string command = "\"" + wsgen + "\" " + std::to_string(cells) + " " + name;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string text = read_file(name);
  const std::size_t line2 = text.find('\n') + 1;
  const std::size_t end2 = text.find('\n', line2);
  text.replace(line2, end2 - line2, "1 1 1 0 0 1");
  write_file(name, text);
}

struct RegressionCase {
  const char* name;
  const char* example;  // example watershed copied in, or null
  int generated_cells;  // else a generated watershed of this size
  bool all_debug_flags;
  std::vector<std::string> args;  // after the program name; args[0] the data file
};

const RegressionCase kCases[] = {
    {"small", "small/small.dat", 0, true, {"small.dat", "1", "0", "1", "S", "h"}},
    {"farm", "farm/farm.dat", 0, true, {"farm.dat", "1", "0", "1", "S", "h"}},
    {"generated_8", nullptr, 8, true, {"gen8.dat", "1", "0", "0", "S"}},
    {"generated_3000", nullptr, 3000, false, {"gen3000.dat", "1", "0", "1", "S"}},
};

// The console with the one varying figure, the elapsed seconds, masked.
std::string masked_console(std::string text) {
  const std::string label = "elapsed time ";
  for (std::size_t at = text.find(label); at != std::string::npos;
       at = text.find(label, at + label.size())) {
    std::size_t digits = at + label.size();
    std::size_t end = digits;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) != 0)) ++end;
    text.replace(digits, end - digits, "N");
  }
  return text;
}

// The verification tables carry the date and time of the run on their page
// lines; that text is masked.
std::string masked_dates(const std::string& text) {
  static const std::regex date(
      R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4})");
  return std::regex_replace(text, date, "DATE");
}

struct Artefact {
  std::string name;
  std::string bytes;
};

std::vector<Artefact> run_case(const RegressionCase& c) {
  std::vector<Artefact> out;
  testing::ScratchDir scratch;
  std::set<std::string> inputs;
  if (c.example != nullptr) {
    fs::copy_file(testing::example_path(c.example), c.args[0]);
  } else {
    generated_watershed(c.generated_cells, c.args[0]);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return out;
  }
  inputs.insert(c.args[0]);
  if (c.all_debug_flags) {
    write_file("DEBUG.FLG", all_debug_flags());
    inputs.insert("DEBUG.FLG");
  }

  Run run;
  std::string console;
  int status = -1;
  {
    testing::Console capture(run);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "stormcalc");
    status = testing::exit_status([&] { return run_stormcalc(run, args); });
    console = capture.text();
  }
  out.push_back({"console.txt", masked_console(console)});
  out.push_back({"state.txt",
                 "exit status = " + std::to_string(status) + "\n" + testing::dump_run_state(run)});
  std::vector<std::string> written;
  for (const fs::directory_entry& e : fs::directory_iterator(scratch.path())) {
    const std::string name = e.path().filename().string();
    if (inputs.count(name) == 0) written.push_back(name);
  }
  std::sort(written.begin(), written.end());
  for (const std::string& name : written) {
    const bool table = name.size() > 4 && name.compare(name.size() - 4, 3, ".vt") == 0;
    out.push_back({name, table ? masked_dates(read_file(name)) : read_file(name)});
  }
  return out;
}

// Where the golden of an artefact is kept, and what it holds.
struct Golden {
  fs::path path;
  std::string expected;
};

Golden golden_of(const fs::path& dir, const Artefact& a) {
  if (a.bytes.size() <= kWholeGoldenLimit) return {dir / a.name, a.bytes};
  return {dir / (a.name + kHashSuffix), fnv1a_line(a.bytes)};
}

void write_goldens(const fs::path& dir, const std::vector<Artefact>& artefacts) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const Artefact& a : artefacts) {
    const Golden g = golden_of(dir, a);
    write_file(g.path, g.expected);
  }
}

// The first line where two texts differ, for the failure message.
std::string first_difference(const std::string& want, const std::string& got) {
  std::size_t line = 1;
  std::size_t start = 0;
  const std::size_t n = std::min(want.size(), got.size());
  for (std::size_t k = 0; k < n; ++k) {
    if (want[k] != got[k]) break;
    if (want[k] == '\n') {
      ++line;
      start = k + 1;
    }
  }
  auto line_at = [&](const std::string& s) {
    const std::size_t end = s.find('\n', start);
    return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
  };
  return "first difference on line " + std::to_string(line) + "\n  golden: [" + line_at(want) +
         "]\n  now:    [" + line_at(got) + "]";
}

class OutputRegression : public ::testing::TestWithParam<RegressionCase> {};

TEST_P(OutputRegression, MatchesGoldens) {
  const RegressionCase& c = GetParam();
  const std::vector<Artefact> artefacts = run_case(c);
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = golden_root() / c.name;
  if (updating_goldens()) {
    write_goldens(dir, artefacts);
    GTEST_SKIP() << "goldens written to " << dir;
  }
  ASSERT_TRUE(fs::is_directory(dir)) << "no goldens in " << dir << "; run tools/update-goldens";

  const fs::path actual_dir = fs::path(::testing::TempDir()) / "golden-actual" / c.name;
  std::set<std::string> expected_files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    expected_files.insert(e.path().filename().string());
  }
  for (const Artefact& a : artefacts) {
    const Golden g = golden_of(dir, a);
    const std::string file = g.path.filename().string();
    if (expected_files.erase(file) == 0) {
      ADD_FAILURE() << c.name << ": " << a.name << " (" << a.bytes.size()
                    << " bytes) has no golden " << g.path;
      continue;
    }
    const std::string want = read_file(g.path);
    if (want != g.expected) {
      fs::create_directories(actual_dir);
      write_file(actual_dir / a.name, a.bytes);
      ADD_FAILURE() << c.name << ": " << a.name << " differs from " << g.path << "; "
                    << first_difference(want, g.expected) << "\n  what the run wrote is in "
                    << actual_dir / a.name;
    }
  }
  for (const std::string& missing : expected_files) {
    ADD_FAILURE() << c.name << ": the golden " << missing << " was not written by the run";
  }
}

INSTANTIATE_TEST_SUITE_P(Watersheds, OutputRegression, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RegressionCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace stormcalc

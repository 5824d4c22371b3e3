// Bad values in every cell line of a small watershed: the loops either finish
// with finite values in every cell or stop the run with status 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "input/input_reader.h"
#include "model/loops.h"
#include "routing/source_cells.h"
#include "run/run.h"

namespace stormcalc {
namespace {

using testing::Console;
using testing::error_log_path;
using testing::first_non_finite_field;
using testing::lines_of;
using testing::read_file;

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string join(const std::vector<std::string>& lines, const char* sep) {
  std::string out;
  for (const std::string& l : lines) out += l + sep;
  return out;
}

// Reads a watershed input given as text into `run`.
void read_watershed_text(Run& run, const std::string& text) {
  std::FILE* data = std::tmpfile();
  std::fputs(text.c_str(), data);
  std::rewind(data);
  run.names.data = "fixture.dat";
  read_watershed(run, data);
  std::fclose(data);
}

bool finite_cells(const stormcalc::Run& run) {
  for (int i = 1; i <= run.num_cells + 1; ++i) {
    if (!first_non_finite_field(run.cell(i)).empty()) return false;
  }
  return true;
}

// Outcome of one run: 0 finished, else the stop status.
int run_text(const std::string& text, bool& finite) {
  stormcalc::Run run;
  run.names.error_log = error_log_path("loops_bad_values");
  Console console(run);
  finite = true;
  const int status = testing::exit_status([&] {
    read_watershed_text(run, text);
    loop_1a(run);
    loop_1b(run);
    SRC_CELLS(run, run.num_cells);
  });
  if (status == 0) finite = finite_cells(run);
  return status;
}

TEST(LoopsOnBadValues, EveryFieldOfTheFirstCellBlock) {
  const std::vector<std::string> base =
      lines_of(read_file(std::string(RILL_SOURCE_DIR) + "/examples/watersheds/small/small.dat"));
  ASSERT_GT(base.size(), 16u);
  const char* replacements[] = {"0", "-5", "1e30", "-1e30", "99999999", ""};
  int runs = 0;
  int stops = 0;
  // Lines 7 to 16 are the block of cell 1 (cell, soil, fertilizer, channel lines).
  for (std::size_t line = 6; line < 16; ++line) {
    const std::vector<std::string> words = words_of(base[line]);
    for (std::size_t field = 0; field < words.size(); ++field) {
      for (const char* value : replacements) {
        std::vector<std::string> changed = words;
        if (*value == '\0') {
          changed.resize(field);  // the value and those after it are missing
        } else {
          changed[field] = value;
        }
        std::vector<std::string> lines = base;
        lines[line] = join(changed, " ");
        bool finite = true;
        const int status = run_text(join(lines, "\n"), finite);
        ++runs;
        if (status != 0) ++stops;
        SCOPED_TRACE("line " + std::to_string(line + 1) + " field " + std::to_string(field + 1) +
                     " = '" + value + "'");
        EXPECT_TRUE(status == 0 || status == 1);
        EXPECT_TRUE(finite);
      }
    }
  }
  EXPECT_GT(runs, 100);
  EXPECT_GT(stops, 0);
  EXPECT_LT(stops, runs);
}

}  // namespace
}  // namespace stormcalc

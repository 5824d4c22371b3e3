// Helpers of the erosion and nutrient tests: a small Run whose console text
// is captured, and running a routine that is expected to stop the run.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "engine_test_support.h"
#include "run/run.h"
#include "run/stop.h"
#include "run/storage.h"

namespace stormcalc::testing_support {

// A run of `cells` zero-filled cells whose console goes to a temporary file.
struct CapturedRun {
  explicit CapturedRun(int cells = 3) {
    create_cell_records(run, cells);
    for (int i = 1; i <= cells; ++i) run.cell(i).col_number = i;
  }

  // Everything printed so far.
  std::string console() const { return console_.text(); }

  stormcalc::Run run;

 private:
  testing::Console console_{run};
};

// Runs `body`, expects it to stop the run with status 1, and returns the
// console text.
inline std::string expect_stop(CapturedRun& captured, const std::function<void()>& body) {
  try {
    body();
  } catch (const Stop& stop) {
    EXPECT_EQ(stop.status(), 1);
    return captured.console();
  }
  ADD_FAILURE() << "the run was expected to stop";
  return captured.console();
}

}  // namespace stormcalc::testing_support

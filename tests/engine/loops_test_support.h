// Helpers of the receiving-cell and cell-loop tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "engine_test_support.h"
#include "input/input_reader.h"
#include "run/run.h"

namespace stormcalc::loops_testing {

// An error-log path of the running test alone: ctest runs the cases of one
// file in parallel, so a shared name would let one case read another's log.
inline std::string error_log_path(const char* stem) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return ::testing::TempDir() + stem + "_" + info->test_suite_name() + "_" + info->name() + "_" +
         std::to_string(static_cast<long>(::getpid())) + ".log";
}

// The first single-precision field a cell carries into routing that is not
// finite, by name; empty when every one is.
inline std::string first_non_finite_field(const COLLUMN_INFO& c) {
  const RUNOFF_INFO& r = c.runoff;
  const std::pair<const char*, float> fields[] = {
      {"cell_area", c.cell_area},
      {"area_not_terraced", c.area_not_terraced},
      {"drainage_area", c.routing.drainage_area},
      {"runoff", r.runoff},
      {"overland_duration", r.overland_duration},
      {"N_runoff", r.N_runoff},
      {"P_runoff", r.P_runoff},
      {"COD_runoff", r.COD_runoff},
      {"soluble_n", r.soluble_n},
      {"soluble_p", r.soluble_p},
      {"soluble_cod", r.soluble_cod},
      {"eroded_sediment", r.eroded_sediment},
      {"tot_N_within_cell", r.tot_N_within_cell},
      {"tot_P_within_cell", r.tot_P_within_cell},
      {"impound_attached_n", r.impound_attached_n},
      {"impound_attached_p", r.impound_attached_p},
      {"impound_soluble_n", r.impound_soluble_n},
      {"impound_soluble_p", r.impound_soluble_p},
      {"impound_soluble_cod", r.impound_soluble_cod},
      {"chan_width", c.channel.chan_width},
      {"chan_depth", c.channel.chan_depth},
      {"chan_slope", c.channel.chan_slope},
      {"chan_side_slope", c.channel.chan_side_slope},
      {"soluble_pesticide", c.pesticide.soluble_pesticide},
      {"attached_pesticide", c.pesticide.attached_pesticide},
  };
  for (const auto& [name, value] : fields) {
    if (!std::isfinite(value)) return name;
  }
  for (int k = 1; k <= kParticleClasses; ++k) {
    if (!std::isfinite(r.sediment_in[k])) return "sediment_in[" + std::to_string(k) + "]";
    if (!std::isfinite(r.sediment_yield[k])) return "sediment_yield[" + std::to_string(k) + "]";
  }
  return {};
}

using Console = testing::Console;
using testing::read_file;

// Reads a watershed input given as text into `run`.
inline void read_watershed_text(Run& run, const std::string& text) {
  std::FILE* data = std::tmpfile();
  std::fputs(text.c_str(), data);
  std::rewind(data);
  run.names.data = "fixture.dat";
  read_watershed(run, data);
  std::fclose(data);
}

}  // namespace stormcalc::loops_testing

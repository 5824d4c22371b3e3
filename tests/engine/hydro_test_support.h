// A small run for the hydrology tests: cells with plain values, a capture of
// the run's console stream, and a way to run a routine that must stop.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "engine_test_support.h"
#include "run/run.h"
#include "run/stop.h"
#include "run/storage.h"

namespace stormcalc::hydro_test {

using Console = testing::Console;

// A run of `cells` cells of 10 acres with a 3-inch storm, TR-55 method.
inline void make_run(Run& run, int cells) {
  create_cell_records(run, cells);
  run.watershed.storm_rainfall = 3.0f;
  run.watershed.hydrology_method = 0;
  run.watershed.geomorphic_channels = 0;
  for (int i = 1; i <= cells; ++i) {
    COLLUMN_INFO& c = run.cell(i);
    c.col_number = i;
    c.cell_area = 10.0f;
    c.area_not_terraced = 10.0f;
    c.overland_mannings = 0.15f;
    c.slope.ave_land_slope = 4.0f;
    c.slope.slope_length = 200;
    c.soil.soil_id = 2;
    c.channel.channel_indicator = 2;
  }
}

// Runs `body`, which must stop the run; returns the console text and checks
// the exit status is 1.
inline std::string expect_stop(Run& run, const std::function<void()>& body) {
  Console console(run);
  try {
    body();
  } catch (const Stop& stop) {
    EXPECT_EQ(stop.status(), 1);
    return console.text();
  }
  ADD_FAILURE() << "the run did not stop";
  return console.text();
}

}  // namespace stormcalc::hydro_test

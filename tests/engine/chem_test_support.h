// Small helpers shared by the impoundment and chemical tests: a run with a few
// plain cells and a capture of the run's console stream.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine_test_support.h"
#include "run/run.h"
#include "run/storage.h"

namespace stormcalc::testing_support {

using ConsoleCapture = testing::Console;

// Runs the test body in a fresh temporary directory (error.log is written to
// the current directory) and returns to the old one afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory() : old_(std::filesystem::current_path()) {
    // One directory per test process: ctest runs the cases of a file in parallel.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("stormcalc-chem-") + info->test_suite_name() + "-" + info->name() + "-" +
            std::to_string(static_cast<long>(::getpid())));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(old_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  std::string read(const std::string& name) const {
    std::string out;
    std::FILE* f = std::fopen((dir_ / name).c_str(), "rb");
    if (f == nullptr) return out;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, got);
    std::fclose(f);
    return out;
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

 private:
  std::filesystem::path old_;
  std::filesystem::path dir_;
};

// A run of `n` cells of `acres` each on silt, with the given storm.
inline void make_cells(Run& run, int n, float acres = 10.0f, float rainfall = 2.0f) {
  create_cell_records(run, n);
  run.watershed.base_cell_area = acres;
  run.watershed.storm_rainfall = rainfall;
  for (int i = 1; i <= n; ++i) {
    COLLUMN_INFO& c = run.cell(i);
    c.col_number = i;
    c.cell_area = acres;
    c.area_not_terraced = acres;
    c.soil.soil_id = 2;
    c.rec_cell_position = i + 1;
  }
}

}  // namespace stormcalc::testing_support

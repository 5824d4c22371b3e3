// Helpers of the receiving-cell and cell-loop tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "run/input_reader.h"
#include "run/run.h"

namespace stormcalc::loops_testing {

// An error-log path of the running test alone: ctest runs the cases of one
// file in parallel, so a shared name would let one case read another's log.
inline std::string error_log_path(const char* stem) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return ::testing::TempDir() + stem + "_" + info->test_suite_name() + "_" + info->name() + "_" +
         std::to_string(static_cast<long>(::getpid())) + ".log";
}

// Collects the console text of a run on a temporary stream.
class Console {
 public:
  explicit Console(Run& run) : run_(run), file_(std::tmpfile()) { run_.trace.out = file_; }
  ~Console() {
    run_.trace.out = stdout;
    std::fclose(file_);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The text written since the last call.
  std::string take() {
    std::fflush(file_);
    std::string text;
    std::rewind(file_);
    for (int ch = std::fgetc(file_); ch != EOF; ch = std::fgetc(file_)) {
      text.push_back(static_cast<char>(ch));
    }
    std::fclose(file_);
    file_ = std::tmpfile();
    run_.trace.out = file_;
    return text;
  }

 private:
  Run& run_;
  std::FILE* file_;
};

inline std::string read_file(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    for (int ch = std::fgetc(f); ch != EOF; ch = std::fgetc(f))
      text.push_back(static_cast<char>(ch));
    std::fclose(f);
  }
  return text;
}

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

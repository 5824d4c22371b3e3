// Helpers of the engine tests, in one place: files in a scratch folder, the
// run's console captured, running a routine that stops the run, and small
// runs of plain cells for the routine tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "run/run.h"
#include "run/stop.h"
#include "run/storage.h"

namespace stormcalc::testing {

// ---------------------------------------------------------------------------
// Files

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string example_path(const std::string& relative) {
  return std::string(RILL_SOURCE_DIR) + "/examples/watersheds/" + relative;
}

// A fresh folder made the current directory for the life of the object
// (the engine reads DEBUG.FLG and writes error.log in the current directory).
class ScratchDir {
 public:
  ScratchDir() : previous_(std::filesystem::current_path()) {
    char pattern[] = "/tmp/stormcalc-test-XXXXXX";
    path_ = ::mkdtemp(pattern);
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// An error-log path of the running test alone: ctest runs the cases of one
// file in parallel, so a shared name would let one case read another's log.
inline std::string error_log_path(const char* stem) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return ::testing::TempDir() + stem + "_" + info->test_suite_name() + "_" + info->name() + "_" +
         std::to_string(static_cast<long>(::getpid())) + ".log";
}

// A read-only stream over text (fmemopen), closed with the object.
class MemoryFile {
 public:
  explicit MemoryFile(std::string text) : text_(std::move(text)) {
    file_ = text_.empty() ? std::tmpfile() : ::fmemopen(text_.data(), text_.size(), "rb");
  }
  ~MemoryFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::string text_;
  std::FILE* file_ = nullptr;
};

// ---------------------------------------------------------------------------
// The console

// Points a run's console at a temporary file while it lives and gives back
// what was printed. Captures nest: the stream in use before is put back.
class Console {
 public:
  explicit Console(Run& run) : run_(run), previous_(run.trace.out), file_(std::tmpfile()) {
    run_.trace.flush();
    run_.trace.out = file_;
  }
  ~Console() {
    run_.trace.flush();
    run_.trace.out = previous_;
    std::fclose(file_);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Everything printed so far.
  std::string text() const {
    run_.trace.flush();
    long size = std::ftell(file_);
    std::string out(static_cast<std::size_t>(size), '\0');
    std::rewind(file_);
    std::size_t got = std::fread(out.data(), 1, out.size(), file_);
    out.resize(got);
    std::fseek(file_, 0, SEEK_END);
    return out;
  }

  // Everything printed since the last call.
  std::string take() {
    std::string out = text();
    std::fclose(file_);
    file_ = std::tmpfile();
    run_.trace.out = file_;
    return out;
  }

 private:
  Run& run_;
  std::FILE* previous_;
  std::FILE* file_;
};

// ---------------------------------------------------------------------------
// Stops

// The exit status of `body`: what it returns (0 for a routine returning
// nothing), or the status it stopped the run with.
template <typename Body>
int exit_status(Body&& body) {
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      return 0;
    } else {
      return body();
    }
  } catch (const Stop& stop) {
    return stop.status();
  }
}

// Runs `body`, which must stop the run with exit status 1 and print exactly
// `message` on the run's console (the whole text, not a part of it).
// Returns the pause, in seconds, that the stop asks for.
inline int expect_stop(Run& run, const std::function<void()>& body, const std::string& message) {
  Console console(run);
  int status = 0;
  int pause_seconds = -1;
  try {
    body();
    ADD_FAILURE() << "the run was expected to stop";
  } catch (const Stop& stop) {
    status = stop.status();
    pause_seconds = stop.pause_seconds();
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(console.text(), message);
  return pause_seconds;
}

// A whole run prints its banner, progress lines and traces before the message
// of its stop: expects `console` to end with exactly `message`, starting a
// line of its own.
inline void expect_last_message(const std::string& console, const std::string& message) {
  const std::size_t start = console.size() - std::min(console.size(), message.size());
  EXPECT_EQ(console.substr(start), message) << "console:\n" << console;
  if (start > 0) {
    EXPECT_TRUE(console[start - 1] == '\n' || console[start - 1] == '\r')
        << "the message starts inside a line: " << console.substr(start - 1, 40);
  }
}

// The console line of a stop that wrote its report to error.log.
inline constexpr const char* kCheckErrorLog = "Error encountered-Program stopped-Check error.log";

// The error lines of an error.log report: from "ERROR #" to the empty line
// that ends them.
inline std::string report_error_lines(const std::string& log) {
  const std::size_t start = log.find("ERROR #");
  if (start == std::string::npos) return "(no error line in: " + log + ")";
  const std::size_t end = log.find("\n\n", start);
  return log.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
}

// ---------------------------------------------------------------------------
// Small runs

// A run of `cells` zero-filled cells, numbered 1.., whose console is captured.
struct CapturedRun {
  explicit CapturedRun(int cells = 3) {
    create_cell_records(run, cells);
    for (int i = 1; i <= cells; ++i) run.cell(i).col_number = i;
  }

  // Everything printed so far.
  std::string console() const { return console_.text(); }

  stormcalc::Run run;

 private:
  Console console_{run};
};

// A run of `cells` overland cells of 10 acres on silt with channels, under a
// 3-inch storm, TR-55 method: the hydrology tests' watershed.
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

// A chain of `n` cells of `acres` each on silt, each draining to the next,
// with the given storm: the impoundment and chemical tests' watershed.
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

}  // namespace stormcalc::testing

// The stormcalc program's files as a user meets them: a run killed midway, a
// console pipe closed by its reader and two runs at once whose outputs share
// names. Each leaves whole files, from one run, and nothing half written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine_test_support.h"

namespace stormcalc {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Starts stormcalc with `args`; its console goes to `console_fd` (closed in
// the parent by the caller) or to /dev/null.
pid_t start_stormcalc(const std::vector<std::string>& args, int console_fd = -1) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = console_fd >= 0 ? console_fd : ::open("/dev/null", O_WRONLY);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(RILL_STORMCALC));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(RILL_STORMCALC, argv.data());
    ::_exit(127);
  }
  return pid;
}

// Exit status, or 128 + the signal that ended it.
int wait_status(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int run_stormcalc_program(const std::vector<std::string>& args) {
  return wait_status(start_stormcalc(args));
}

// Start of line `n` (1-based) of a text.
std::size_t line_start(const std::string& text, int n) {
  std::size_t at = 0;
  for (int k = 1; k < n; ++k) at = text.find('\n', at) + 1;
  return at;
}

void replace_line(std::string& text, int n, const std::string& line) {
  const std::size_t at = line_start(text, n);
  text.replace(at, text.find('\n', at) - at, line);
}

// A generated watershed of `cells` cells with data checks on (error.log).
void generate(int cells, const std::string& name) {
#ifdef RILL_WSGEN
  const std::string command =
      std::string(RILL_WSGEN) + " " + std::to_string(cells) + " " + name + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string text = read_file(name);
  replace_line(text, 2, "1 0 0 0 0 0");
  write_file(name, text);
#else
  GTEST_SKIP() << "the watershed generator is not built";
#endif
}

bool any_partial_file() {
  for (const fs::directory_entry& e : fs::directory_iterator(".")) {
    if (e.path().filename().string().find(".partial-") != std::string::npos) return true;
  }
  return false;
}

TEST(OutputFiles, KilledRunLeavesTheEarlierFilesAndItsLeftoversGoNextRun) {
  testing::ScratchDir dir;
  generate(30000, "w.dat");
  if (IsSkipped()) return;
  ASSERT_EQ(run_stormcalc_program({"w.dat", "1"}), 0);
  const std::string results = read_file("w.nps");
  const std::string gis = read_file("w.gis");

  // Killed while its results are being written.
  const pid_t pid = start_stormcalc({"w.dat", "1"});
  const std::string partial = ".w.nps.partial-" + std::to_string(pid);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::error_code ec;
  while (!(fs::exists(partial, ec) && fs::file_size(partial, ec) > 0) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(pid, SIGKILL);
  ASSERT_EQ(wait_status(pid), 128 + SIGKILL);
  ASSERT_TRUE(fs::exists(partial)) << "the run ended before it could be killed";
  EXPECT_EQ(read_file("w.nps"), results);
  EXPECT_EQ(read_file("w.gis"), gis);

  // The next run removes what the killed one left and writes the same files.
  ASSERT_EQ(run_stormcalc_program({"w.dat", "1"}), 0);
  EXPECT_FALSE(any_partial_file());
  EXPECT_EQ(read_file("w.nps"), results);
  EXPECT_EQ(read_file("w.gis"), gis);
}

TEST(OutputFiles, ClosedConsolePipeStillWritesTheFilesWhole) {
  testing::ScratchDir dir;
  fs::copy(testing::example_path("farm/farm.dat"), "farm.dat");
  ASSERT_EQ(run_stormcalc_program({"farm.dat", "1", "0", "0"}), 0);
  const std::string results = read_file("farm.nps");
  const std::string gis = read_file("farm.gis");
  fs::remove("farm.nps");
  fs::remove("farm.gis");

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);  // the reader has gone before the first line
  const pid_t pid = start_stormcalc({"farm.dat", "1", "0", "0"}, ends[1]);
  ::close(ends[1]);
  EXPECT_EQ(wait_status(pid), 0);
  EXPECT_EQ(read_file("farm.nps"), results);
  EXPECT_EQ(read_file("farm.gis"), gis);
  EXPECT_EQ(read_file("error.log"), "No Errors Detected");
}

TEST(OutputFiles, TwoRunsAtOnceLeaveWholeFilesOfOneRun) {
  testing::ScratchDir dir;
  generate(8000, "w.dat");
  if (IsSkipped()) return;
  // w.txt names the same outputs with another storm: results of its own.
  std::string other = read_file("w.dat");
  replace_line(other, 6, "II 45.0 0.0 1.5 0.8");
  write_file("w.txt", other);

  struct Outputs {
    std::string results, gis, log;
  };
  auto outputs = [] {
    return Outputs{read_file("w.nps"), read_file("w.gis"), read_file("error.log")};
  };
  ASSERT_EQ(run_stormcalc_program({"w.txt", "1"}), 0);
  const Outputs from_txt = outputs();
  ASSERT_EQ(run_stormcalc_program({"w.dat", "1"}), 0);
  const Outputs from_dat = outputs();
  ASSERT_NE(from_txt.results, from_dat.results);

  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const pid_t a = start_stormcalc({"w.dat", "1"});
    const pid_t b = start_stormcalc({"w.txt", "1"});
    EXPECT_EQ(wait_status(a), 0);
    EXPECT_EQ(wait_status(b), 0);
    const Outputs got = outputs();
    EXPECT_TRUE(got.results == from_dat.results || got.results == from_txt.results);
    EXPECT_TRUE(got.gis == from_dat.gis || got.gis == from_txt.gis);
    EXPECT_EQ(got.log, from_dat.log);
    EXPECT_FALSE(any_partial_file());
  }
}

}  // namespace
}  // namespace stormcalc

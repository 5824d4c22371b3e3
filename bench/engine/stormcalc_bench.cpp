// Times stormcalc as a user runs it: the whole process, started on a data
// file in a fresh folder, its console read through a pipe. The phases are
// told apart by the banners the driver prints between them; as each banner
// arrives, the process's wall, user and system time and its minor page
// faults so far are read from /proc/<pid>/stat, and the totals and the peak
// memory come from wait4 once it has ended. A banner reaches the pipe with
// the first block of progress lines after it, so what a phase does before
// its first progress lines (the receiving map of loop 1a) counts to the
// phase before.
//
// The files are run one after the other, ROUNDS times; each round prints
// every run's phases, the ratio of each run's wall time to the first file's
// in the same round, and the ratio of the run to `wc -l` of its file.
//
//   stormcalc_bench [-r ROUNDS] [-s STORMCALC] [-w "SWITCHES"] [-d DIR] [FILE...]
//
// Without files, watersheds of 1,000,000 and 4,000,000 cells are generated
// with wsgen in DIR (default: the system's temporary folder) and removed at
// the end. SWITCHES are the arguments after the data file (default "1", the
// GIS file on); ROUNDS defaults to 5.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "timing.h"

#ifndef RILL_STORMCALC
#define RILL_STORMCALC "stormcalc"
#endif
#ifndef RILL_WSGEN
#define RILL_WSGEN "wsgen"
#endif

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The banners that open the phases, in the order the driver prints them.
struct Phase {
  const char* name;
  std::string_view banner;
};
constexpr std::array<Phase, 7> kPhases = {{
    {"start-up", ""},
    {"read", "\n reading input data file \n"},
    {"loop 1a", "\n running loop to calc flow paths\n"},
    {"loop 1b, lists", "\n calculatiing erosion in cells \n"},
    {"routing", "\n routing sediment\n"},
    {"results", "\n outputing results\n"},
    {"closing", "FINISHED \n"},
}};

struct Sample {
  double wall = 0;  // seconds since the start
  double user = 0;
  double sys = 0;
  long minor_faults = 0;
};

struct RunResult {
  bool ok = false;
  std::vector<Sample> marks;  // at the start of each phase found, then the end
  long peak_kib = 0;
  long long console_bytes = 0;
  double wall() const { return marks.empty() ? 0 : marks.back().wall; }
};

// User and system time and minor faults of a running process so far.
bool read_stat(pid_t pid, Sample& s) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(text.substr(close + 2));
  // Fields 3 on: state ppid pgrp session tty tpgid flags minflt cminflt
  // majflt cmajflt utime stime.
  std::string skip;
  long minflt = 0;
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  for (int k = 0; k < 7; ++k) fields >> skip;
  fields >> minflt >> skip >> skip >> skip >> utime >> stime;
  if (!fields) return false;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  s.user = static_cast<double>(utime) / tick;
  s.sys = static_cast<double>(stime) / tick;
  s.minor_faults = minflt;
  return true;
}

// Runs `program` with `args` in `folder`, its console into a pipe that is
// read here; the banners mark the phases.
RunResult time_run(const std::string& program, const std::vector<std::string>& args,
                   const fs::path& folder) {
  RunResult r;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return r;
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    if (chdir(folder.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_ends[1]);
  r.marks.push_back(Sample{});
  std::size_t next = 1;  // the phase whose banner is awaited
  // What was read since the last banner found, up to its last few bytes
  // once no banner is in it, so that a banner cut in two is still found.
  std::string window;
  std::vector<char> block(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = read(pipe_ends[0], block.data(), block.size());
    if (got <= 0) break;
    r.console_bytes += got;
    if (next >= kPhases.size()) continue;
    window.append(block.data(), static_cast<std::size_t>(got));
    std::size_t from = 0;
    while (next < kPhases.size()) {
      const std::size_t at = window.find(kPhases[next].banner, from);
      if (at == std::string::npos) break;
      Sample s;
      read_stat(pid, s);
      s.wall = bench::seconds_since(start);
      r.marks.push_back(s);
      from = at + kPhases[next].banner.size();
      ++next;
    }
    constexpr std::size_t kKeep = 64;  // more than the longest banner
    window.erase(0, std::max(from, window.size() > kKeep ? window.size() - kKeep : 0));
  }
  close(pipe_ends[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  Sample end;
  end.wall = bench::seconds_since(start);
  end.user = static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec * 1e-6;
  end.sys = static_cast<double>(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec * 1e-6;
  end.minor_faults = usage.ru_minflt;
  r.marks.push_back(end);
  r.peak_kib = usage.ru_maxrss;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && next == kPhases.size();
  return r;
}

// Wall seconds of `wc -l FILE`, its output dropped.
double wc_seconds(const std::string& file) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return 0;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execlp("wc", "wc", "-l", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return bench::seconds_since(start);
}

// The number of cells on the fifth line of a data file; 0 when unreadable.
long cells_of(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  for (int k = 0; k < 5 && std::getline(in, line); ++k) {
  }
  double area = 0;
  long unused = 0;
  long cells = 0;
  std::istringstream(line) >> area >> unused >> cells;
  return cells;
}

std::vector<std::string> split_words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

void print_run(const std::string& file, long cells, const RunResult& r, double wc) {
  std::printf("  %s, %ld cells, console %.0f MB\n", fs::path(file).filename().c_str(), cells,
              static_cast<double>(r.console_bytes) / 1e6);
  std::printf("    %-16s %8s %8s %8s %12s\n", "phase", "wall s", "user s", "sys s", "minor faults");
  for (std::size_t k = 0; k + 1 < r.marks.size(); ++k) {
    const Sample& a = r.marks[k];
    const Sample& b = r.marks[k + 1];
    std::printf("    %-16s %8.3f %8.2f %8.2f %12ld\n", kPhases[k].name, b.wall - a.wall,
                b.user - a.user, b.sys - a.sys, b.minor_faults - a.minor_faults);
  }
  const Sample& end = r.marks.back();
  std::printf(
      "    %-16s %8.3f %8.2f %8.2f %12ld   peak %.0f MiB (%.0f B/cell), %.1f x wc -l\n",
      "whole run", end.wall, end.user, end.sys, end.minor_faults,
      static_cast<double>(r.peak_kib) / 1024.0,
      cells > 0 ? static_cast<double>(r.peak_kib) * 1024.0 / static_cast<double>(cells) : 0.0,
      wc > 0 ? end.wall / wc : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::string program = RILL_STORMCALC;
  std::string switches = "1";
  fs::path dir = fs::temp_directory_path();
  std::vector<std::string> files;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if ((a == "-r" || a == "-s" || a == "-w" || a == "-d") && k + 1 < argc) {
      const std::string v = argv[++k];
      if (a == "-r") rounds = std::max(1, std::atoi(v.c_str()));
      if (a == "-s") program = v;
      if (a == "-w") switches = v;
      if (a == "-d") dir = v;
    } else {
      files.push_back(fs::absolute(a).string());
    }
  }
  const fs::path scratch = dir / ("stormcalc_bench_" + std::to_string(getpid()));
  fs::create_directories(scratch);
  std::vector<std::string> generated;
  if (files.empty()) {
    for (long n : {1000000L, 4000000L}) {
      const std::string file = (scratch / ("w" + std::to_string(n / 1000000) + "m.dat")).string();
      const std::string command =
          "\"" RILL_WSGEN "\" " + std::to_string(n) + " \"" + file + "\" 7 > /dev/null";
      if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "could not generate %ld cells with: %s\n", n, command.c_str());
        return 1;
      }
      files.push_back(file);
      generated.push_back(file);
    }
  }

  std::vector<std::vector<double>> walls(files.size());
  int status = 0;
  for (int round = 1; round <= rounds && status == 0; ++round) {
    std::printf("round %d\n", round);
    for (std::size_t f = 0; f < files.size(); ++f) {
      const std::string& file = files[f];
      const double wc = wc_seconds(file);
      const fs::path folder = scratch / ("run" + std::to_string(f));
      fs::remove_all(folder);
      fs::create_directories(folder);
      const std::string name = fs::path(file).filename().string();
      fs::create_symlink(file, folder / name);
      std::vector<std::string> args = {name};
      for (const std::string& w : split_words(switches)) args.push_back(w);
      const RunResult r = time_run(program, args, folder);
      fs::remove_all(folder);
      if (!r.ok) {
        std::fprintf(stderr, "the run on %s failed or printed no closing banner\n", file.c_str());
        status = 1;
        break;
      }
      print_run(file, cells_of(file), r, wc);
      walls[f].push_back(r.wall());
    }
    for (std::size_t f = 1; f < files.size() && status == 0; ++f) {
      std::printf(
          "  %s / %s: wall %.2f for %.2f times the cells\n", fs::path(files[f]).filename().c_str(),
          fs::path(files[0]).filename().c_str(), walls[f].back() / walls[0].back(),
          static_cast<double>(cells_of(files[f])) / static_cast<double>(cells_of(files[0])));
    }
    std::fflush(stdout);
  }
  if (status == 0) {
    std::printf("wall s, least to most\n");
    for (std::size_t f = 0; f < files.size(); ++f) {
      std::vector<double> w = walls[f];
      std::sort(w.begin(), w.end());
      std::printf("  %s:", fs::path(files[f]).filename().c_str());
      for (double v : w) std::printf(" %.2f", v);
      std::printf("\n");
    }
  }
  for (const std::string& g : generated) fs::remove(g);
  fs::remove_all(scratch);
  return status;
}

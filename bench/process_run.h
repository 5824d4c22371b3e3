#pragma once
// Times a program as a user runs it: one whole process, its output sent to a
// log file, with wall, user and system time and peak memory.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "timing.h"

extern char** environ;

namespace bench {

struct ProcessRun {
  double wall = 0, user = 0, sys = 0, peak_mib = 0;
};

inline double cpu_seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6;
}

// Runs args[0] with args, stdout and stderr to `log`; false when it could not
// start or did not exit with status 0.
inline bool run_process(const std::vector<std::string>& args, const std::filesystem::path& log,
                        ProcessRun& r) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return false;
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  r.wall = seconds_since(t0);
  r.user = cpu_seconds(u.ru_utime);
  r.sys = cpu_seconds(u.ru_stime);
  r.peak_mib = u.ru_maxrss / 1024.0;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench

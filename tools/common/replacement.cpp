#include "replacement.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

namespace tools {
namespace fs = std::filesystem;
namespace {

// Whether the process `pid` still runs (one of another user counts as running).
bool process_runs(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes from `dir` what killed runs left of an output: the entries named
// `prefix` + PID + `suffix` (a partial name, and the side files a library
// made beside it, which go on with '.' or '-') whose process no longer runs.
// Partial folders go whole; links are removed, not followed. A partial of a
// live process is another run's work and stays.
void remove_stale_partials(const fs::path& dir, const std::string& prefix,
                           const std::string& suffix) {
  std::error_code ec;
  std::vector<fs::path> stale;  // removed after the listing, which removing would disturb
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    size_t end = prefix.size();
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    // At most the digits of a PID: a longer number is not one of ours.
    if (end == prefix.size() || end - prefix.size() > 9) continue;
    if (name.compare(end, suffix.size(), suffix) != 0) continue;
    const size_t rest = end + suffix.size();
    if (rest < name.size() && name[rest] != '.' && name[rest] != '-') continue;
    const long pid = std::stol(name.substr(prefix.size(), end - prefix.size()));
    if (pid != ::getpid() && process_runs(pid)) continue;
    stale.push_back(it->path());
  }
  for (const fs::path& p : stale) fs::remove_all(p, ec);
}

}  // namespace

Replacement::Replacement(fs::path target, PartialName naming) : target_(std::move(target)) {
  const std::string name = target_.filename().string();
  const fs::path dir = target_.parent_path();
  const std::string pid = std::to_string(::getpid());
  if (naming == PartialName::kHidden) {
    remove_stale_partials(dir, "." + name + ".partial-", "");
    temp_ = dir / ("." + name + ".partial-" + pid);
  } else {
    remove_stale_partials(dir, ".partial-", "-" + name);
    temp_ = dir / (".partial-" + pid + "-" + name);
  }
}

Replacement::~Replacement() {
  if (done_) return;
  std::error_code ignored;
  fs::remove_all(temp_, ignored);
}

Replacement::Replacement(Replacement&& other) noexcept
    : target_(std::move(other.target_)), temp_(std::move(other.temp_)), done_(other.done_) {
  other.done_ = true;
}

void Replacement::commit() {
  fs::rename(temp_, target_);
  done_ = true;
}

void Replacement::commit(std::error_code& ec) {
  fs::rename(temp_, target_, ec);
  done_ = !ec;
}

bool same_entry(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  auto entry = [&](const fs::path& p) {
    return fs::weakly_canonical(fs::absolute(p, ec).parent_path(), ec) / p.filename();
  };
  return entry(a) == entry(b);
}

}  // namespace tools

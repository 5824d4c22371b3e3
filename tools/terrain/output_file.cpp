#include "output_file.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <system_error>

#include "terrain_error.h"

namespace terrain {

constexpr size_t kBufferBytes = 1 << 20;

OutputFile::OutputFile(const std::filesystem::path& path)
    : path_(path), f_(std::fopen(path.c_str(), "wb")), buf_(kBufferBytes) {
  if (!f_) throw TerrainError(path.string() + ": cannot create the file: " + std::strerror(errno));
}

OutputFile::~OutputFile() {
  if (f_) std::fclose(f_);
}

void OutputFile::write(const void* data, size_t n) {
  if (n > buf_.size() - used_) flush_buffer();
  if (n >= buf_.size()) {
    if (std::fwrite(data, 1, n, f_) != n) failed_ = true;
    return;
  }
  std::memcpy(buf_.data() + used_, data, n);
  used_ += n;
}

void OutputFile::printf(const char* fmt, ...) {
  char tmp[512];
  va_list ap, again;
  va_start(ap, fmt);
  va_copy(again, ap);
  const int n = std::vsnprintf(tmp, sizeof tmp, fmt, ap);
  va_end(ap);
  if (n > 0 && static_cast<size_t>(n) < sizeof tmp) {
    write(tmp, static_cast<size_t>(n));
  } else if (n > 0) {
    // A long path in the text: format it again into a buffer of its size.
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, again);
    write(big.data(), static_cast<size_t>(n));
  }
  va_end(again);
}

void OutputFile::flush_buffer() {
  if (used_ && std::fwrite(buf_.data(), 1, used_, f_) != used_) failed_ = true;
  used_ = 0;
}

void OutputFile::close() {
  flush_buffer();
  const int rc = std::fclose(f_);
  f_ = nullptr;
  if (failed_ || rc != 0)
    throw TerrainError(path_.string() + ": writing failed: " + std::strerror(errno));
}

std::filesystem::path partial_path(const std::filesystem::path& target) {
  return target.parent_path() /
         ("." + target.filename().string() + ".partial-" + std::to_string(::getpid()));
}

bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto entry = [&](const fs::path& p) {
    return fs::weakly_canonical(fs::absolute(p, ec).parent_path(), ec) / p.filename();
  };
  return entry(a) == entry(b);
}

bool process_runs(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void remove_stale_partials(const std::filesystem::path& dir, const std::string& prefix,
                           const std::string& suffix) {
  namespace fs = std::filesystem;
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

void remove_stale_partials(const std::filesystem::path& target) {
  remove_stale_partials(target.parent_path(), "." + target.filename().string() + ".partial-");
}

}  // namespace terrain

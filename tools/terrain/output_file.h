#pragma once
// A file being written, with a large buffer and errors turned into
// TerrainError naming the file (a full disk must not pass unnoticed).

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace terrain {

class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view s) { write(s.data(), s.size()); }
  void write(const void* data, size_t n);
  void byte(uint8_t b) { put(static_cast<char>(b)); }
  void put(char c) {
    if (used_ == buf_.size()) flush_buffer();
    buf_[used_++] = c;
  }
  // A whole number in its shortest form.
  template <class Int>
  void number(Int v) {
    if (buf_.size() - used_ < 24) flush_buffer();
    auto res = std::to_chars(buf_.data() + used_, buf_.data() + buf_.size(), v);
    used_ = static_cast<size_t>(res.ptr - buf_.data());
  }
  // printf-style text (short pieces only).
  void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Flushes and closes; throws when anything failed.
  void close();

 private:
  void flush_buffer();
  std::filesystem::path path_;
  std::FILE* f_ = nullptr;
  std::vector<char> buf_;
  size_t used_ = 0;
  bool failed_ = false;
};

// The hidden name beside `target` that an output is written to before it is
// renamed over it: ".NAME.partial-PID", so that two runs never share one.
std::filesystem::path partial_path(const std::filesystem::path& target);

// Whether two paths name one directory entry, a link told from what it names
// (so a link given as an input is not the file it names).
bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether the process `pid` still runs (one of another user counts as running).
bool process_runs(long pid);

// Removes from `dir` what killed runs left of an output: the entries named
// `prefix` + PID + `suffix` (a hidden partial name, and the side files a
// library made beside it, which go on with '.' or '-') whose process no
// longer runs. Partial folders go whole; links are removed, not followed.
// A partial of a live process is another run's work and stays.
void remove_stale_partials(const std::filesystem::path& dir, const std::string& prefix,
                           const std::string& suffix = "");

// The same for the partial names partial_path() gives `target`.
void remove_stale_partials(const std::filesystem::path& target);

}  // namespace terrain

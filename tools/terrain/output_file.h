#pragma once
// A file being written, with a large buffer and errors turned into
// TerrainError naming the file (a full disk must not pass unnoticed).

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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

}  // namespace terrain

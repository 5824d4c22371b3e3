#include "output_file.h"

#include <cstdarg>
#include <cstring>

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
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(tmp, sizeof tmp, fmt, ap);
  va_end(ap);
  if (n > 0) write(tmp, std::min<size_t>(static_cast<size_t>(n), sizeof tmp - 1));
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

}  // namespace terrain

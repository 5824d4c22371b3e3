/*
 * Gathers output in a buffer in memory and hands it to the C stream in large pieces. A failed
 * write only sets a flag, and writing goes on. close() empties the buffer and throws if the flag
 * is set, so a caller must end with it.
 */
#include "output_file.h"

#include <cerrno>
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
  // Bytes still in the buffer are dropped here without an error, as when an exception cuts the
  // writing short.
  if (f_) std::fclose(f_);
}

void OutputFile::write(const void* data, size_t n) {
  if (n > buf_.size() - used_) flush_buffer();
  // The buffer is already empty here, so writing past it keeps the bytes in order.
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
  // The first formatting uses up ap; a second pass needs its own copy.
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
  // Cleared before the throw, so that the destructor does not close the stream twice.
  f_ = nullptr;
  if (failed_ || rc != 0)
    throw TerrainError(path_.string() + ": writing failed: " + std::strerror(errno));
}

}  // namespace terrain

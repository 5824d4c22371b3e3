#pragma once
// A scratch directory for one fuzzing process, and writing the input into files there.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace rillview::fuzz {

// Created at first use and removed when the process ends.
class ScratchDir {
 public:
  ScratchDir()
      : path_(std::filesystem::temp_directory_path() /
              ("rill_fuzz_" + std::to_string(static_cast<long>(getpid())))) {
    std::filesystem::create_directories(path_);
    dir_ = path_.string() + "/";
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::filesystem::path path_;
  std::string dir_;
};

inline const std::string& scratch_dir() {
  static const ScratchDir scratch;
  return scratch.dir();
}

inline std::string write_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = scratch_dir() + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

}  // namespace rillview::fuzz

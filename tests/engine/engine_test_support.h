// Helpers for engine tests: files in a scratch folder, captured console
// text, and running the reader on text held in memory.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/run.h"

namespace stormcalc::testing {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string example_path(const std::string& relative) {
  return std::string(RILL_SOURCE_DIR) + "/examples/watersheds/" + relative;
}

// Points a run's console at a temporary file while it lives and gives back
// what was printed.
class Console {
 public:
  explicit Console(Run& run) : run_(run), file_(std::tmpfile()) {
    run_.trace.flush();
    run_.trace.out = file_;
  }
  ~Console() {
    run_.trace.flush();
    run_.trace.out = stdout;
    std::fclose(file_);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Everything printed so far.
  std::string text() const {
    run_.trace.flush();
    long size = std::ftell(file_);
    std::string out(static_cast<std::size_t>(size), '\0');
    std::rewind(file_);
    std::size_t got = std::fread(out.data(), 1, out.size(), file_);
    out.resize(got);
    std::fseek(file_, 0, SEEK_END);
    return out;
  }

  // Everything printed since the last call.
  std::string take() {
    std::string out = text();
    std::fclose(file_);
    file_ = std::tmpfile();
    run_.trace.out = file_;
    return out;
  }

 private:
  Run& run_;
  std::FILE* file_;
};

// A fresh folder made the current directory for the life of the object
// (the engine reads DEBUG.FLG and writes error.log in the current directory).
class ScratchDir {
 public:
  ScratchDir() : previous_(std::filesystem::current_path()) {
    char pattern[] = "/tmp/stormcalc-test-XXXXXX";
    path_ = ::mkdtemp(pattern);
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// A read-only stream over text (fmemopen), closed with the object.
class MemoryFile {
 public:
  explicit MemoryFile(std::string text) : text_(std::move(text)) {
    file_ = text_.empty() ? std::tmpfile() : ::fmemopen(text_.data(), text_.size(), "rb");
  }
  ~MemoryFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::string text_;
  std::FILE* file_ = nullptr;
};

}  // namespace stormcalc::testing

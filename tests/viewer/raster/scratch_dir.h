#pragma once
// A fresh temporary directory per test, with helpers to write small fixture files into it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace rillview::testing {

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() /
            (std::string("rill_raster_") + info->test_suite_name() + "_" + info->name() + "_" +
             std::to_string(static_cast<long>(getpid())));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // The directory as the viewer keeps it: ending in '/'.
  std::string dir() const { return root_.string() + "/"; }
  std::string path(const std::string& name) const { return dir() + name; }

  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
    return path(name);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A binary raster: 5 header bytes, then the values column by column, each `width` bytes
  // little-endian. values[c][r] is column c + 1, row r + 1.
  static std::string binary_raster(const std::vector<std::vector<std::uint32_t>>& columns,
                                   int width) {
    std::string bytes = "HEAD!";
    for (const auto& column : columns) {
      for (std::uint32_t v : column) {
        for (int b = 0; b < width; ++b) bytes.push_back(static_cast<char>((v >> (8 * b)) & 0xff));
      }
    }
    return bytes;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace rillview::testing

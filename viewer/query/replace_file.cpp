#include "query/replace_file.h"

#include <filesystem>
#include <system_error>

namespace rillview {

namespace fs = std::filesystem;

ReplacementFile::ReplacementFile(const std::string& path) : path_(path) {
  const fs::path target(path);
  // A hidden sibling in the same directory, so the rename cannot cross file systems and a crash
  // leaves no file that looks like a result.
  temporary_ = (target.parent_path() / ("." + target.filename().string() + ".tmp")).string();
  out_.open(temporary_, std::ios::binary | std::ios::trunc);
}

ReplacementFile::~ReplacementFile() {
  if (committed_) return;
  if (out_.is_open()) out_.close();
  std::error_code ignored;
  fs::remove(temporary_, ignored);
}

bool ReplacementFile::ready() {
  if (ready_) return true;
  if (!out_.is_open()) return false;
  out_.flush();
  const bool written = static_cast<bool>(out_);
  out_.close();
  if (!written || out_.fail()) return false;
  std::error_code error;
  const fs::file_status target = fs::status(path_, error);
  ready_ = !fs::exists(target) || fs::is_regular_file(target);
  return ready_;
}

bool ReplacementFile::commit() {
  if (!ready()) return false;
  std::error_code error;
  fs::rename(temporary_, path_, error);
  if (error) return false;
  committed_ = true;
  return true;
}

bool replace_file(const std::string& path, const std::function<bool(std::ostream&)>& write) {
  ReplacementFile file(path);
  return file.is_open() && write(file.stream()) && file.commit();
}

}  // namespace rillview

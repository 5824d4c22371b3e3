#include "raster/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include "raster/paths.h"
#include "raster/project_files.h"

namespace rillview {

namespace fs = std::filesystem;

namespace {

// Creates a new file of its own beside target, readable as the user's files are (the umask
// applies), and returns its name; empty when none could be made.
std::string make_temporary(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const std::string stem = "." + target.filename().string() + "." + std::to_string(::getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = (target.parent_path() / (stem + "-" + std::to_string(counter++) + "-" +
                                                      std::to_string(random() % 1000000) + ".tmp"))
                                 .string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& path) : path_(path) {
  // A hidden sibling in the same directory, so the rename cannot cross file systems and a crash
  // leaves no file that looks like a result.
  temporary_ = make_temporary(fs::path(path));
  if (!temporary_.empty()) out_.open(temporary_, std::ios::binary | std::ios::trunc);
}

ReplacementFile::~ReplacementFile() {
  if (committed_ || temporary_.empty()) return;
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
  ready_ = !is_unreplaceable(path_);
  return ready_;
}

bool ReplacementFile::commit() {
  if (!ready()) return false;
  std::error_code error;
  // rename replaces a link at the name itself, never what it points to.
  fs::rename(temporary_, path_, error);
  if (error) return false;
  committed_ = true;
  return true;
}

bool replace_file(const std::string& path, const std::function<bool(std::ostream&)>& write) {
  ReplacementFile file(path);
  return file.is_open() && write(file.stream()) && file.commit();
}

bool replace_file_by_name(const std::string& path,
                          const std::function<bool(const std::string& temporary)>& write) {
  const std::string temporary = make_temporary(fs::path(path));
  if (temporary.empty()) return false;
  std::error_code error;
  const bool written = write(temporary) && !is_unreplaceable(path);
  if (written) fs::rename(temporary, path, error);
  if (!written || error) {
    fs::remove(temporary, error);
    return false;
  }
  return true;
}

bool is_unreplaceable(const std::string& path) {
  std::error_code error;
  const fs::file_status s = fs::symlink_status(path, error);
  if (error) return false;  // missing
  return s.type() != fs::file_type::regular && s.type() != fs::file_type::symlink;
}

bool is_project_file(const std::string& work_dir, const std::string& path) {
  const fs::path target(path);
  const std::string name = target.filename().string();
  bool listed = false;
  for (std::string_view project : kProjectFiles) listed = listed || equals_nocase(name, project);
  if (!listed) return false;
  // Only in the project's own directory; a relief.out elsewhere belongs to another project.
  std::error_code error;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  return fs::equivalent(folder, fs::path(work_dir), error);
}

}  // namespace rillview

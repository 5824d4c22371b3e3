#include "output_set.h"

#include <system_error>

#include "map_error.h"

namespace wsmap {
namespace fs = std::filesystem;

OutputSet::OutputSet(const fs::path& dir, std::vector<fs::path> inputs)
    : dir_(dir), inputs_(std::move(inputs)) {
  std::error_code ec;
  made_ = !fs::exists(fs::symlink_status(dir, ec));
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec))
    throw MapError(dir.string() + ": cannot be made the output folder" +
                   (ec ? ": " + ec.message() : ": it exists and is not a folder"));
  for (const fs::path& in : inputs_)
    if (fs::is_directory(in, ec) && fs::equivalent(in, dir, ec))
      throw MapError(dir.string() +
                     ": is the terrain project; the maps go to a folder of their "
                     "own");
}

OutputSet::~OutputSet() {
  if (committed_) return;
  files_.clear();  // their temporaries go
  // A folder made for this run goes again with it (only while it is empty).
  std::error_code ignored;
  if (made_) fs::remove(dir_, ignored);
}

fs::path OutputSet::add(const std::string& name) {
  const fs::path target = dir_ / name;
  std::error_code ec;
  // A link at the name is replaced itself; what it names stays untouched.
  const fs::file_status st = fs::symlink_status(target, ec);
  if (fs::exists(st) && !fs::is_regular_file(st) && !fs::is_symlink(st))
    throw MapError(target.string() + ": exists and is not a regular file; it is not replaced");
  for (const fs::path& in : inputs_)
    if (fs::exists(st) && (tools::same_entry(in, target) ||
                           (fs::is_regular_file(st) && fs::equivalent(in, target, ec))))
      throw MapError(target.string() + ": is an input of this run; it is not replaced");
  // Named with the output's suffix, which GDAL's drivers go by.
  files_.emplace_back(target, tools::PartialName::kSuffixKept);
  return files_.back().temp();
}

void OutputSet::commit() {
  for (tools::Replacement& file : files_) {
    std::error_code ec;
    file.commit(ec);
    if (ec) throw MapError(file.target().string() + ": cannot be written: " + ec.message());
  }
  committed_ = true;
}

}  // namespace wsmap

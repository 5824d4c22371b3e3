#pragma once
// Outputs that appear whole or not at all. Each is written under a temporary
// name beside its own and renamed over it once complete, so that until then
// an older output stays as it was, and a run that fails or is killed leaves
// nothing half-written at the name. What killed runs left of an output goes
// at the next run that writes it.

#include <filesystem>
#include <string>
#include <system_error>

namespace tools {

// How the temporary of an output is named: ".NAME.partial-PID", hidden beside
// NAME, or ".partial-PID-NAME", which keeps NAME's suffix for the libraries
// that choose a file's format by it. The process ID keeps two runs apart.
enum class PartialName { kHidden, kSuffixKept };

class Replacement {
 public:
  // Removes the partials of `target` that killed runs left (those of
  // processes that no longer run, and any of this one).
  explicit Replacement(std::filesystem::path target, PartialName naming = PartialName::kHidden);
  // Unless committed, the temporary goes, a file or a folder.
  ~Replacement();
  Replacement(Replacement&& other) noexcept;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  Replacement& operator=(Replacement&&) = delete;

  // Where the output is written; the caller writes it completely and closes it.
  const std::filesystem::path& temp() const { return temp_; }
  const std::filesystem::path& target() const { return target_; }
  // Renames the temporary over the target; throws
  // std::filesystem::filesystem_error as std::filesystem::rename does.
  void commit();
  void commit(std::error_code& ec);
  // The caller has put the temporary in its place another way (a folder
  // swapped with the one it replaces).
  void release() { done_ = true; }

 private:
  std::filesystem::path target_, temp_;
  bool done_ = false;
};

// Whether two paths name one directory entry, a link told from what it names
// (so a link given as an input is not the file it names).
bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tools

#pragma once
// Writing a file of the working directory so that it is never left half-written: the content goes
// to a temporary file in the same directory, which is renamed over the target only when complete.

#include <fstream>
#include <functional>
#include <ostream>
#include <string>

namespace rillview {

// One replacement in progress. Write to stream(), then commit(); a replacement dropped without
// a successful commit removes its temporary and leaves the target as it was. Several files that
// belong together are written first and committed one after the other, so a failure while
// writing any of them changes none.
class ReplacementFile {
 public:
  explicit ReplacementFile(const std::string& path);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool is_open() const { return out_.is_open(); }
  std::ostream& stream() { return out_; }
  // Closes the temporary; true when everything written is stored and the target can be replaced
  // (it is missing or a file). Files that belong together are all made ready before any commit.
  bool ready();
  // Renames the temporary over the target (after ready()); false when anything failed.
  bool commit();

 private:
  std::string path_;
  std::string temporary_;
  std::ofstream out_;
  bool ready_ = false;
  bool committed_ = false;
};

// Writes path through write (which returns false to give up), as one ReplacementFile.
bool replace_file(const std::string& path, const std::function<bool(std::ostream&)>& write);

}  // namespace rillview

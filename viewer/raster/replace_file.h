#pragma once
// Writing a file of the working directory so that it is never left half-written: the content goes
// to a temporary file of its own in the same directory, which is renamed over the target only
// when complete. Two saves of one name at once each write their own temporary, so the name ends
// up holding one of them whole. A link at the name is replaced by the file, never written
// through; anything else that is not a regular file (a directory, a device, a pipe) is refused.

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
  // (it is missing, a regular file or a link). Files that belong together are all made ready
  // before any commit.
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
// Writes path through write, which is given the name of the new temporary beside it to write
// by name (for writers that open files themselves); renamed over path when write succeeds.
bool replace_file_by_name(const std::string& path,
                          const std::function<bool(const std::string& temporary)>& write);

// True when path names something that exists and is neither a regular file nor a link, which
// no save replaces.
bool is_unreplaceable(const std::string& path);

// True when path names one of the files of the terrain project in work_dir that the viewer or the
// model reads (karvencnt.inp, the rasters, the tables, generated.txt ...): no picture or subset is
// ever written over one. Names are compared without regard to case.
bool is_project_file(const std::string& work_dir, const std::string& path);

}  // namespace rillview

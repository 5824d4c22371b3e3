/*
 * Writes each output under a hidden name of this process and renames it over the real one once it
 * has been flushed and closed without error. create_output checks the target, clears hidden files
 * whose processes have gone and opens a fresh one; finish_output closes the stream;
 * put_output_in_place renames. The stream and the hidden name together tell how far a file has
 * come, and drop() unlinks a hidden file that is still held. The steps must come in that order, as
 * the rename passes over a file that is still open.
 */
#include "run/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPartialMark = ".partial-";

// The operating system's side of writing outputs, kept in one place.
namespace platform {

long current_pid() {
  return static_cast<long>(::getpid());
}

// A process that has gone leaves its hidden files to whoever runs next.
bool process_running(long pid) {
  // kill() takes 0 and negative numbers as process groups, so they are turned away first. Signal 0
  // delivers nothing and only tests for existence; EPERM means the process exists but belongs to
  // someone else.
  if (pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

enum class Kind { kMissing, kRegular, kLink, kOther };

Kind kind_of(const std::string& name, mode_t* mode = nullptr) {
  struct stat st {};
  // lstat looks at a link itself, not its target, so a link to a folder is kLink and not kOther.
  // Any failure of the call counts as missing.
  if (::lstat(name.c_str(), &st) != 0) return Kind::kMissing;
  if (mode != nullptr) *mode = st.st_mode & 07777;
  if (S_ISREG(st.st_mode)) return Kind::kRegular;
  if (S_ISLNK(st.st_mode)) return Kind::kLink;
  return Kind::kOther;
}

bool writable(const std::string& name) {
  return ::access(name.c_str(), W_OK) == 0;
}

// Creates `path` anew, never through a link or over an existing file, with
// the permissions of the file it will replace (or the usual ones). -1 with
// errno on failure.
int create_new(const std::string& path, bool read_too, const mode_t* keep_mode) {
  const int flags = (read_too ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0 && errno == EEXIST) {
    // Left by an earlier run of this same process id: not ours to keep.
    ::unlink(path.c_str());
    fd = ::open(path.c_str(), flags, 0666);
  }
  // open() masks its mode with the umask and fchmod does not, so the replaced file's permission
  // bits carry over exactly.
  if (fd >= 0 && keep_mode != nullptr) ::fchmod(fd, *keep_mode);
  return fd;
}

}  // namespace platform

// Folder and file part of an output name ("" folder: the current one).
std::pair<std::string, std::string> split_name(const std::string& name) {
  // The slash stays with the folder, so "out/a.nps" gives "out/" and "a.nps" and the parts can be
  // joined again without adding one.
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {"", name};
  return {name.substr(0, slash + 1), name.substr(slash + 1)};
}

// Removes the hidden files of `name` whose writers no longer run.
void remove_stale_partials(const std::string& name) {
  const auto [folder, file] = split_name(name);
  const std::string prefix = "." + file + kPartialMark;
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
  if (ec) return;
  for (const fs::directory_entry& entry : it) {
    const std::string entry_name = entry.path().filename().string();
    if (entry_name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = entry_name.substr(prefix.size());
    // Only a purely numeric tail is taken as a process id: ".a.nps.partial-123" goes on to the
    // checks below, ".a.nps.partial-12x" is left alone.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::strtol(digits.c_str(), nullptr, 10);
    // A hidden file with our own id may belong to an output now being written; create_new deals
    // with an old one when it meets it.
    if (pid == platform::current_pid() || platform::process_running(pid)) continue;
    if (entry.is_symlink(ec) || !entry.is_regular_file(ec)) continue;
    fs::remove(entry.path(), ec);
  }
}

}  // namespace

std::string partial_name(const std::string& name, long pid) {
  const auto [folder, file] = split_name(name);
  return folder + "." + file + kPartialMark + std::to_string(pid);
}

bool is_special_file(const std::string& name) {
  return platform::kind_of(name) == platform::Kind::kOther;
}

// The hidden name is exchanged for an empty string because a moved-from string has no specified
// content, and a name left behind would make the source's destructor unlink the file.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      name_(std::move(other.name_)),
      partial_(std::exchange(other.partial_, std::string())) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // Whatever this object still held is closed and its hidden file removed before the new one is
    // taken over.
    drop();
    stream_ = std::exchange(other.stream_, nullptr);
    name_ = std::move(other.name_);
    partial_ = std::exchange(other.partial_, std::string());
  }
  return *this;
}

OutputFile::~OutputFile() {
  drop();
}

// Does nothing for a file already in place, whose hidden name is empty. Both members are reset, so
// a second call is harmless.
void OutputFile::drop() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!partial_.empty()) ::unlink(partial_.c_str());
  partial_.clear();
}

OutputFile create_output(Run& run, const std::string& name, const char* mode) {
  std::error_code ec;
  // Compares the files themselves, not the spelling, so "./a.dat" or a link to the data file is
  // caught too. If the output does not exist yet the call reports false through ec and the run
  // goes on.
  if (!run.names.data.empty() && fs::equivalent(name, run.names.data, ec)) {
    stop_with_message(run, format_text("\nError: output file [%s] is the data file [%s]; it "
                                       "would be overwritten. Rename the data file.\n",
                                       name.c_str(), run.names.data.c_str()));
  }
  mode_t old_mode = 0;
  const platform::Kind kind = platform::kind_of(name, &old_mode);
  if (kind == platform::Kind::kOther) {
    stop_with_message(run, format_text("\nError: output file [%s] exists and is not a regular "
                                       "file; it is left as it is. Move it away or rename the "
                                       "data file.\n",
                                       name.c_str()));
  }
  // A read-only file is one its owner meant to keep.
  if (kind == platform::Kind::kRegular && !platform::writable(name)) {
    // errno is saved at once, before the message is built, since later calls may change it.
    const int err = errno;
    stop_with_message(run, format_text("\nError: cannot create output file [%s]: %s\n",
                                       name.c_str(), std::strerror(err)));
  }
  remove_stale_partials(name);

  OutputFile file;
  file.name_ = name;
  const std::string partial = partial_name(name, platform::current_pid());
  const bool read_too = std::strchr(mode, '+') != nullptr;
  const int fd = platform::create_new(partial, read_too,
                                      kind == platform::Kind::kRegular ? &old_mode : nullptr);
  if (fd >= 0) {
    // The hidden name is recorded before fdopen, so that the object owns the created file even if
    // no stream can be made for it.
    file.partial_ = partial;
    file.stream_ = ::fdopen(fd, mode);
    if (file.stream_ == nullptr) ::close(fd);
  }
  if (!file) {
    const int err = errno;
    stop_with_message(run, format_text("\nError: cannot create output file [%s]: %s\n",
                                       name.c_str(), std::strerror(err)));
  }
  return file;
}

bool finish_output(OutputFile& file) {
  if (!file) return true;
  std::FILE* stream = std::exchange(file.stream_, nullptr);
  bool failed = std::fflush(stream) != 0 || std::ferror(stream) != 0;
  // fclose stands on the left of the || so that it runs even after a failed flush; the other way
  // round the stream would stay open.
  failed = std::fclose(stream) != 0 || failed;
  return !failed;
}

bool put_output_in_place(OutputFile& file, int& error) {
  // Also true for an output that was never opened or is already in place, so callers can pass such
  // files without checking.
  if (!file.closed()) return true;
  // A folder or device that took the name while the run went on stays.
  if (is_special_file(file.name_)) {
    error = EEXIST;
    return false;
  }
  if (std::rename(file.partial_.c_str(), file.name_.c_str()) != 0) {
    error = errno;
    return false;
  }
  // With the name cleared, drop() has nothing left to unlink.
  file.partial_.clear();
  return true;
}

namespace {

[[noreturn]] void stop_unwritten(Run& run, const std::string& name) {
  stop_with_message(run, format_text("\nError: could not write output file [%s]\n", name.c_str()));
}

[[noreturn]] void stop_not_in_place(Run& run, const std::string& name, int error) {
  stop_with_message(run, format_text("\nError: could not put output file [%s] in place: %s\n",
                                     name.c_str(), std::strerror(error)));
}

}  // namespace

void finish_output(Run& run, OutputFile& file, const std::string& name) {
  if (!finish_output(file)) stop_unwritten(run, name);
}

void close_output(Run& run, OutputFile& file, const std::string& name) {
  if (!finish_output(file)) stop_unwritten(run, name);
  int error = 0;
  if (!put_output_in_place(file, error)) stop_not_in_place(run, name, error);
}

void put_outputs_in_place(Run& run) {
  FileNames& n = run.names;
  OpenFiles& f = run.files;
  // In the order of the run's steps; error.log last, so that a run whose
  // files could not all be put in place does not leave "No Errors Detected".
  const std::pair<OutputFile*, const std::string*> outputs[] = {
      {&f.results, &n.results},
      {&f.hyd_listing, &n.hyd_listing},
      {&f.imp_listing, &n.imp_listing},
      {&f.gis, &n.gis},
      {&f.cell_hydrology, &n.cell_hydrology},
      {&f.routed_hydrology, &n.routed_hydrology},
      {&f.cell_source, &n.cell_source},
      {&f.routed_source, &n.routed_source},
      {&f.cell_pesticide, &n.cell_pesticide},
      {&f.routed_pesticide, &n.routed_pesticide},
      {&f.table[1], &n.table[1]},
      {&f.table[2], &n.table[2]},
      {&f.table[3], &n.table[3]},
      {&f.error_log, &n.error_log},
  };
  // The first pass closes every stream before the second renames anything. Outputs that
  // close_output has already put in place fall through both passes, having neither a stream nor a
  // hidden name.
  for (const auto& [file, name] : outputs) {
    if (!finish_output(*file)) stop_unwritten(run, *name);
  }
  for (const auto& [file, name] : outputs) {
    int error = 0;
    if (!put_output_in_place(*file, error)) stop_not_in_place(run, *name, error);
  }
}

}  // namespace stormcalc

// Files of a run. Inputs are plain owned C streams. Outputs are written
// under a hidden name beside their own (".NAME.partial-PID") and renamed
// over it only when the run ends, so a run that stops, is killed or runs
// out of disk leaves the files of the run before it as they were, a link
// at an output name is replaced rather than written through, and two runs
// writing the same name each leave whole files.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace stormcalc {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

struct Run;

// An output file being written under its hidden name. Closing it keeps the
// hidden file; putting it in place renames it over its own name. One that
// is dropped before it is in place (a stopped run) is removed.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  std::FILE* get() const { return stream_; }
  // Open for writing.
  explicit operator bool() const { return stream_ != nullptr; }
  // Written and closed, waiting to be put in place.
  bool closed() const { return stream_ == nullptr && !partial_.empty(); }

 private:
  friend OutputFile create_output(Run& run, const std::string& name, const char* mode);
  friend bool finish_output(OutputFile& file);
  friend bool put_output_in_place(OutputFile& file, int& error);
  void drop();

  std::FILE* stream_ = nullptr;
  std::string name_;
  std::string partial_;  // empty once in place or removed
};

// The hidden name an output is written under: ".NAME.partial-PID" in the
// folder of `name`.
std::string partial_name(const std::string& name, long pid);

// Creates an output file under its hidden name. Refuses (message, status 1)
// a name that is the run's data file itself, a name held by anything but a
// regular file or a link (a folder, a device), a read-only file and a file
// that cannot be created. Hidden files of the same name left by processes
// that no longer run are removed.
OutputFile create_output(Run& run, const std::string& name, const char* mode);

// Flushes and closes an output file, keeping it under its hidden name; false
// when anything written to it failed. Nothing for a file that is not open.
bool finish_output(OutputFile& file);

// The same, a write error ending the run with a message and status 1: for a
// file complete before the run ends, put in place with the others.
void finish_output(Run& run, OutputFile& file, const std::string& name);

// Renames a closed output over its own name; false (with errno in `error`)
// when that fails. Nothing for a file that is not closed.
bool put_output_in_place(OutputFile& file, int& error);

// Closes an open output and puts it in place at once; a write or rename
// error ends the run with a message and status 1.
void close_output(Run& run, OutputFile& file, const std::string& name);

// Closes every open output of the run and then puts them all in place, so
// that a full disk found at the last flush leaves every earlier file as it
// was. A failure ends the run with a message and status 1.
void put_outputs_in_place(Run& run);

// True when the file at `name` exists and is neither a regular file nor a
// link (so a run must not replace it).
bool is_special_file(const std::string& name);

}  // namespace stormcalc

// Output files of a run: owned C streams, created and closed with checks so
// that a file that cannot be written ends the run instead of passing silently.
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

// Creates an output file. Refuses (message, status 1) a name that is the
// run's data file itself, and a file that cannot be created.
FileHandle create_output(Run& run, const std::string& name, const char* mode);

// Flushes and closes an open output file; a write error ends the run with a
// message and status 1. Does nothing for a file that is not open.
void close_output(Run& run, FileHandle& file, const std::string& name);

}  // namespace stormcalc

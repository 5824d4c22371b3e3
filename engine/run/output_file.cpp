#include "run/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

FileHandle create_output(Run& run, const std::string& name, const char* mode) {
  std::error_code ec;
  if (!run.names.data.empty() && std::filesystem::equivalent(name, run.names.data, ec)) {
    stop_with_message(run, format_text("\nError: output file [%s] is the data file [%s]; it "
                                       "would be overwritten. Rename the data file.\n",
                                       name.c_str(), run.names.data.c_str()));
  }
  FileHandle file(std::fopen(name.c_str(), mode));
  if (!file) {
    int err = errno;
    stop_with_message(run, format_text("\nError: cannot create output file [%s]: %s\n",
                                       name.c_str(), std::strerror(err)));
  }
  return file;
}

void close_output(Run& run, FileHandle& file, const std::string& name) {
  if (!file) return;
  bool failed = std::fflush(file.get()) != 0 || std::ferror(file.get()) != 0;
  failed = std::fclose(file.release()) != 0 || failed;
  if (failed) {
    stop_with_message(run,
                      format_text("\nError: could not write output file [%s]\n", name.c_str()));
  }
}

}  // namespace stormcalc

#pragma once
// The files of one wsmap run, each written to a temporary name in the output
// folder and all renamed into place only when every one is complete, so a
// failure leaves the folder as it was. An existing output that is not a
// regular file, or that is one of the run's inputs, is never replaced.

#include <filesystem>
#include <string>
#include <vector>

#include "replacement.h"

namespace wsmap {

class OutputSet {
 public:
  // Creates `dir` when missing (and removes it again when nothing is
  // committed). `inputs` are files and folders the outputs
  // must not replace (the project folder, the results file, the cell map).
  OutputSet(const std::filesystem::path& dir, std::vector<std::filesystem::path> inputs);
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // The temporary path to write the output `name` to (it keeps the name's
  // suffix, which GDAL's drivers go by). Throws MapError when the output
  // cannot be replaced.
  std::filesystem::path add(const std::string& name);
  // Renames every temporary over its output. Throws MapError.
  void commit();

 private:
  std::filesystem::path dir_;
  std::vector<std::filesystem::path> inputs_;
  std::vector<tools::Replacement> files_;
  bool committed_ = false;
  bool made_ = false;  // the folder was made for this run
};

}  // namespace wsmap

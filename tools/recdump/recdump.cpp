// recdump FILE [KIND]: prints a stormcalc binary record file as a table.
#include <cstdio>
#include <string>

#include "command_line.h"
#include "record_dump.h"

namespace {

constexpr const char* kUsage =
    "usage: recdump FILE [hyd|hyr|src|dep|pst|psr]\n"
    "  FILE  a binary record file of stormcalc, printed as a tab-separated table, one line\n"
    "        per record under the field names\n"
    "  KIND  the kind of record file (default: the last three characters of FILE)\n";

}  // namespace

// Names without dashes make FILE and KIND positional. An empty KIND lets dump_file take the ending
// of the path, so run.hyd is read as hyd. FILE is not marked as required, hence the check after
// parsing.
int main(int argc, char** argv) {
  tools::CommandLine cli("recdump", kUsage, 1);
  std::string file, kind;
  cli.text("FILE", file);
  cli.text("KIND", kind);
  cli.parse(argc, argv);
  if (file.empty()) cli.usage_error("give the record file");
  return recdump::dump_file(file, kind, stdout, stderr);
}

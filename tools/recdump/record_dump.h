// Reading stormcalc's binary record files back: each file as a table, one
// line per record, the fields under the names of run/record_layouts.h.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace recdump {

// Prints the record file `path` to `out`; its kind is the last three
// characters of the name (hyd, hyr, src, dep, pst, psr) unless `kind` names
// one. A file that is not of the kind's shape gets a message on `err` and
// status 1; 0 otherwise.
int dump_file(const std::string& path, const std::string& kind, std::FILE* out, std::FILE* err);

// The same for the bytes of a file of `kind`; `path` names it in messages.
int dump_bytes(std::vector<unsigned char> bytes, const std::string& kind, const std::string& path,
               std::FILE* out, std::FILE* err);

}  // namespace recdump

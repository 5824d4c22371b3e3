// recdump FILE [KIND]: prints a stormcalc binary record file as a table.
#include <cstdio>
#include <string>

#include "record_dump.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: recdump FILE [hyd|hyr|src|dep|pst|psr]\n", stderr);
    return 1;
  }
  return recdump::dump_file(argv[1], argc == 3 ? argv[2] : "", stdout, stderr);
}

// The stormcalc run: command line, banners, output names and the phases in
// their fixed order.
#pragma once

#include <string>
#include <vector>

namespace stormcalc {

struct Run;

// args[0] is the program name. Returns the exit status of a run that ends
// normally; fatal errors throw Stop.
int run_stormcalc(Run& run, const std::vector<std::string>& args);

}  // namespace stormcalc

/*
 * Registers a tool's options with CLI11 and ends the process with the right text and status when
 * the line cannot be run. Options are added first and parse is called afterwards; it writes
 * through the references given at registration, so those variables must still exist then.
 * Conversion errors are thrown inside CLI11's callbacks as UsageError, which parse catches as a
 * ParseError and hands to usage_error.
 */
#include "command_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tools {

double to_double(const std::string& flag, const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "3x" leaves end on the x. Empty text
  // leaves end on the terminator and needs its own test; "nan", "inf" and an overflowing "1e999"
  // fail isfinite.
  if (text.empty() || *end != '\0' || !std::isfinite(v))
    throw UsageError(flag + " needs a finite number, not '" + text + "'");
  return v;
}

const char* version() {
  return RILL_VERSION;
}

CommandLine::CommandLine(std::string program, std::string usage, int usage_status)
    : program_(std::move(program)), usage_(std::move(usage)), usage_status_(usage_status) {
  // An option given twice takes its last value, as the tools always have.
  app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app_.set_version_flag("--version", program_ + " " + version());
  // What no option takes is told apart below: an unknown option, or one
  // argument too many.
  app_.allow_extras();
}

CLI::Option* CommandLine::value(const std::string& name,
                                std::function<void(const std::string&)> take) {
  return app_.add_option_function<std::string>(name, std::move(take))->type_name("value");
}

CLI::Option* CommandLine::text(const std::string& name, std::string& into) {
  return app_.add_option(name, into)->type_name("value");
}

// Overrides the default of keeping the last value. Without allow_extra_args(false) a vector option
// would also swallow the positional arguments after its value.
CLI::Option* CommandLine::texts(const std::string& name, std::vector<std::string>& into) {
  return app_.add_option(name, into)
      ->type_name("value")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
}

CLI::Option* CommandLine::positionals(const std::string& name, std::vector<std::string>& into) {
  return app_.add_option(name, into)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

CLI::Option* CommandLine::flag(const std::string& name, bool& into) {
  return app_.add_flag(name, into);
}

CLI::Option* CommandLine::number(const std::string& name, double& into,
                                 std::function<bool(double)> in_range, const std::string& refusal) {
  return value(name, [name, &into, in_range, refusal](const std::string& s) {
    into = to_double(name, s);
    if (in_range && !in_range(into)) throw UsageError(refusal);
  });
}

void CommandLine::parse(int argc, char** argv) {
  // Help and version requests derive from ParseError too, so their handlers must come first.
  try {
    app_.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(usage_.c_str(), stdout);
    if (more_help_) more_help_();
    std::exit(0);
  } catch (const CLI::CallForVersion& e) {
    std::printf("%s\n", e.what());
    std::exit(0);
  } catch (const CLI::ParseError& e) {
    usage_error(e.what());
  }
  const std::vector<std::string> rest = app_.remaining();
  if (rest.empty()) return;
  // A lone "-" counts as an argument, not as an option.
  if (rest[0].size() > 1 && rest[0][0] == '-') usage_error("unknown option " + rest[0]);
  usage_error("unexpected argument '" + rest[0] + "'");
}

void CommandLine::usage_error(const std::string& what) const {
  std::fprintf(stderr, "%s: %s\n%s", program_.c_str(), what.c_str(), usage_.c_str());
  std::exit(usage_status_);
}

}  // namespace tools

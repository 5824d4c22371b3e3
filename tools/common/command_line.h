#pragma once
// The command line of every tool, parsed by CLI11 under one set of rules.
// Values are taken as text and turned into numbers here, so that a number is
// refused unless it is finite and in its range, with a sentence naming the
// option. A usage error prints "TOOL: what" and the tool's usage text on
// standard error and exits with the tool's usage status; --help prints the
// usage text, --version the project's version.

#include <CLI/CLI.hpp>
#include <charconv>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace tools {

// A command line that cannot be run, with the sentence that says why.
struct UsageError : CLI::ParseError {
  explicit UsageError(const std::string& what)
      : CLI::ParseError("UsageError", what, CLI::ExitCodes::ValidationError) {}
};

// The value of `flag` as a finite number. Throws UsageError.
double to_double(const std::string& flag, const std::string& text);

// The value of `flag` as a whole number of type Int; one beyond Int's range
// is refused, not wrapped. Throws UsageError.
template <class Int>
Int to_whole(const std::string& flag, const std::string& text) {
  Int v{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec == std::errc::result_out_of_range)
    throw UsageError(flag + " is out of range: '" + text + "'");
  if (text.empty() || ec != std::errc() || ptr != end)
    throw UsageError(flag + " needs a whole number, not '" + text + "'");
  return v;
}

// The version of the project the tools were built with.
const char* version();

class CommandLine {
 public:
  // `program` names the tool in its messages; `usage` is printed by --help
  // and after a usage error, which exits with `usage_status`.
  CommandLine(std::string program, std::string usage, int usage_status);

  // An option (or, named without dashes, a positional argument) holding text.
  CLI::Option* text(const std::string& name, std::string& into);
  // An option given any number of times, one value each time.
  CLI::Option* texts(const std::string& name, std::vector<std::string>& into);
  // The positional arguments, however many.
  CLI::Option* positionals(const std::string& name, std::vector<std::string>& into);
  // A switch.
  CLI::Option* flag(const std::string& name, bool& into);
  // A finite number; when `in_range` refuses it, `refusal` is the message.
  CLI::Option* number(const std::string& name, double& into,
                      std::function<bool(double)> in_range = {}, const std::string& refusal = "");
  // A whole number of Int's range; when `in_range` refuses it, `refusal` is the message.
  template <class Int>
  CLI::Option* whole(const std::string& name, Int& into, std::function<bool(Int)> in_range = {},
                     const std::string& refusal = "") {
    return value(name, [name, &into, in_range, refusal](const std::string& s) {
      into = to_whole<Int>(name, s);
      if (in_range && !in_range(into)) throw UsageError(refusal);
    });
  }
  // Printed after the usage text by --help.
  void help_also(std::function<void()> more) { more_help_ = std::move(more); }

  // Parses the command line. After --help or --version it exits with 0, after
  // a usage error with the usage status.
  void parse(int argc, char** argv);
  [[noreturn]] void usage_error(const std::string& what) const;

 private:
  CLI::Option* value(const std::string& name, std::function<void(const std::string&)> take);
  std::string program_, usage_;
  int usage_status_;
  std::function<void()> more_help_;
  CLI::App app_;
};

}  // namespace tools

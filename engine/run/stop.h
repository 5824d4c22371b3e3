// Ending a run early. A fatal error writes its report or message and throws
// Stop; main catches it, pauses when a person is watching the console and
// returns the exit status.
#pragma once

#include <exception>
#include <string>

namespace stormcalc {

struct Run;

inline constexpr int kErrorPauseSeconds = 5;         // after a data error report
inline constexpr int kRunoffErrorPauseSeconds = 10;  // after a runoff routine report

class Stop : public std::exception {
 public:
  Stop(int status, int pause_seconds) : status_(status), pause_seconds_(pause_seconds) {}
  int status() const { return status_; }
  int pause_seconds() const { return pause_seconds_; }
  const char* what() const noexcept override { return "stormcalc run stopped"; }

 private:
  int status_;
  int pause_seconds_;
};

// Rules of the error report layout.
inline constexpr const char* kReportRule =
    "========================================================= \n";
inline constexpr const char* kPesticideReportRule =
    "------------------------------------------------------------\n";

// One block of error.log, in the common layout:
//   heading, "Error occured while processing cell..%d \n", location, separator,
//   the error line(s), rule, "Data Dump........\n", dump.
struct ErrorReport {
  std::string heading;   // e.g. "Error Occured in the runoff routine!!\n"
  int cell = 0;          // cell number or table position, as the routine reports it
  std::string location;  // e.g. "Routine is located in loop 1. \n"
  // Written after the location, followed by an empty line.
  std::string separator_rule = kReportRule;
  int code = 0;
  std::string text;         // message of the code
  std::string second_text;  // when set, "%s \n\n" on a line of its own after the error line
  std::string dump;         // the routine's INPUT:/INTER:/OUTPUT: lines, already formatted
};

// printf into a std::string, for building dump lines.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Creates error.log holding "No Errors Detected" (no line end), rewound so
// that a report written later replaces the text from its first byte.
void open_error_log(Run& run);

// Writes the report to error.log (creating it if the run has not), prints
// "Error encountered-Program stopped-Check error.log", closes the log and
// throws Stop with status 1 and the given pause.
[[noreturn]] void stop_with_report(Run& run, const ErrorReport& report,
                                   int pause_seconds = kErrorPauseSeconds);

// Prints the message of an allocation failure at `code` for cell `cell`, then
// "Program terminated\n", and throws Stop with status 1.
[[noreturn]] void stop_out_of_memory(Run& run, int code, int cell);

// Prints a message (with its own line end) and throws Stop with status 1, no
// pause. With data checks on, error.log receives the message as a report of
// `routine` (see report_stop), naming `cell` when the stop concerns one, with
// `dump` as its data dump (the data file's name when empty).
[[noreturn]] void stop_with_message(Run& run, const std::string& message, int cell = 0,
                                    const std::string& routine = "", const std::string& dump = "");

// The report of a stop that prints its own message, when data checks are on:
// heading "Error Occured in the <routine> routine!!" (with no routine
// "Error Occured while running the watershed!!"), the cell, the run's
// stage as the location, "ERROR #1" with the message, and the dump lines.
// error.log is put in place at once. Does nothing with data checks off.
void report_stop(Run& run, const std::string& routine, int cell, const std::string& message,
                 const std::string& dump);

}  // namespace stormcalc

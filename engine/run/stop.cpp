/*
 * Ends a run early with an exception and leaves the reason on the console and, where possible, in
 * the error log. The throwing functions print their text, have a report written, flush the console
 * and throw Stop, while report_stop writes a report and returns. Both kinds of report pass through
 * write_report, which holds a flag in run.files while it works, because creating the log can
 * itself stop the run.
 */
#include "run/stop.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "run/run.h"

namespace stormcalc {

// Formats twice: the first pass only measures, the second writes. A vsnprintf call uses up its
// argument list, hence the copy. The string is one character longer for the closing null and then
// cut back, so 5 characters pass through size 6. An empty result or a formatting error gives an
// empty string.
std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(args);
  return text;
}

void open_error_log(Run& run) {
  run.files.error_log = create_output(run, run.names.error_log, "w");
  std::fputs("No Errors Detected", run.files.error_log.get());
  std::rewind(run.files.error_log.get());
}

namespace {

// Writes the report from the first byte of error.log (created when the run
// has none open) and puts the log in place. False when it could not be
// written; a stop while the log is being made writes no second report.
bool write_report(Run& run, const ErrorReport& report) {
  OpenFiles& files = run.files;
  if (files.writing_report) return false;
  files.writing_report = true;
  if (!files.error_log) {
    files.error_log = OutputFile();  // one already closed is replaced
    try {
      files.error_log = create_output(run, run.names.error_log, "w");
    } catch (const Stop&) {
      // The nested Stop ends here, so the caller goes on to its own console text and its own
      // throw. Clearing the flag keeps later reports from being refused.
      files.writing_report = false;
      return false;
    }
  }
  std::FILE* log = files.error_log.get();
  std::fputs(report.heading.c_str(), log);
  std::fprintf(log, "Error occured while processing cell..%d \n", report.cell);
  std::fputs(report.location.c_str(), log);
  std::fprintf(log, "%s\n", report.separator_rule.c_str());
  if (report.second_text.empty()) {
    std::fprintf(log, "ERROR #%d    %s \n\n", report.code, report.text.c_str());
  } else {
    std::fprintf(log, "ERROR #%d    %s \n", report.code, report.text.c_str());
    std::fprintf(log, "%s \n\n", report.second_text.c_str());
  }
  std::fputs(kReportRule, log);
  std::fputs("Data Dump........\n", log);
  std::fputs(report.dump.c_str(), log);
  int error = 0;
  // The log is put in place only once it has been finished successfully; a failure of either step
  // returns false, and the callers then name the file on the console.
  const bool written =
      finish_output(files.error_log) && put_output_in_place(files.error_log, error);
  files.error_log = OutputFile();
  files.writing_report = false;
  return written;
}

void note_unwritten_report(Run& run) {
  run.trace.print("\nError: could not write the error report to %s\n", run.names.error_log.c_str());
}

}  // namespace

// Unlike report_stop, this writes its report whatever the data check switch says. The flush
// precedes the throw so that no text waits in a buffer during the pause.
void stop_with_report(Run& run, const ErrorReport& report, int pause_seconds) {
  const bool written = write_report(run, report);
  run.trace.print("Error encountered-Program stopped-Check error.log");
  if (!written) note_unwritten_report(run);
  run.trace.flush();
  throw Stop(1, pause_seconds);
}

void report_stop(Run& run, const std::string& routine, int cell, const std::string& message,
                 const std::string& dump) {
  if (run.switches.error_check != 1 || run.files.writing_report) return;
  // The console message without its surrounding line ends.
  const std::size_t first = message.find_first_not_of('\n');
  // For "\nError: bad x\n" first is 1 and last is 12, which leaves "Error: bad x", and the loop
  // below cuts that to "bad x". A message of line ends alone gives an empty text.
  const std::size_t last = message.find_last_not_of('\n');
  std::string text;
  if (first != std::string::npos) text = message.substr(first, last - first + 1);
  // The report's own "ERROR #1" stands for the message's leading word.
  for (const char* lead : {"ERROR: ", "Error: "}) {
    if (text.rfind(lead, 0) == 0) text.erase(0, std::strlen(lead));
  }
  ErrorReport report;
  report.heading = routine.empty() ? std::string("Error Occured while running the watershed!!\n")
                                   : "Error Occured in the " + routine + " routine!!\n";
  report.cell = cell;
  report.location = format_text("Routine is located in %s. \n", run.stage);
  report.code = 1;
  report.text = text;
  report.dump = dump;
  if (!write_report(run, report)) note_unwritten_report(run);
}

// Codes 0 to 11 have their own message; others, such as kMemGully (12) or kMemRouting (700), take
// the default, which prints both code and cell. The throw follows even when report_stop returns
// without writing.
void stop_out_of_memory(Run& run, int code, int cell) {
  switch (code) {
    case 0:
      run.trace.print("\nMemory error in initial calloc...column #%d\n", cell);
      break;
    case 1:
      run.trace.print("\nMemory error in mallocing COLLUMN_INFO for column %d\n", cell);
      break;
    case 2:
      run.trace.print("\nMemory error in mallocing CHANNEL_INFO for column %d\n", cell);
      break;
    case 3:
      run.trace.print("\nMemory error in mallocing MANAGEMENT_INFO for column %d\n", cell);
      break;
    case 4:
      run.trace.print("\nMemory error in mallocing SLOPE_INFO for column %d\n", cell);
      break;
    case 5:
      run.trace.print("\nMemory error in mallocing SOIL_INFO for column %d\n", cell);
      break;
    case 6:
      run.trace.print("\nMemory error in mallocing RUNOFF_INFO for column %d\n", cell);
      break;
    case 7:
      run.trace.print("\nMemory error in mallocing NONFEEDLOT_INFO for column %d\n", cell);
      break;
    case 8:
      run.trace.print("\nMemory error in mallocing more NONFEEDLOT_INFO for column %d\n", cell);
      break;
    case 9:
      run.trace.print("\nMemory error in mallocing FEEDLOT_INFO for column %d\n", cell);
      break;
    case 10:
      run.trace.print("\nMemory error in mallocing more FEEDLOT_INFO for column %d\n", cell);
      break;
    case 11:
      run.trace.print("\nMemory error in mallocing FEEDLOT_TOTALS for column %d\n", cell);
      break;
    default:
      run.trace.print("\nGeneral out of memory error in location %d for cell %d.\n", code, cell);
      break;
  }
  run.trace.print("Program terminated\n");
  report_stop(run, "memory", cell, format_text("Memory exhausted at location %d", code), "");
  run.trace.flush();
  throw Stop(1, 0);
}

void stop_with_message(Run& run, const std::string& message, int cell, const std::string& routine,
                       const std::string& dump) {
  // Passed through "%s" so that a percent sign inside the message is printed and not read as a
  // format.
  run.trace.print("%s", message.c_str());
  report_stop(
      run, routine, cell, message,
      dump.empty() ? format_text("INPUT:  Data file: %s \n", run.names.data.c_str()) : dump);
  run.trace.flush();
  throw Stop(1, 0);
}

}  // namespace stormcalc

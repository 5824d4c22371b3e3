#include "run/stop.h"

#include <cstdarg>
#include <cstdio>

#include "run/run.h"

namespace stormcalc {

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

void stop_with_report(Run& run, const ErrorReport& report, int pause_seconds) {
  if (!run.files.error_log) {
    run.files.error_log.reset(std::fopen(run.names.error_log.c_str(), "w"));
  }
  std::FILE* log = run.files.error_log.get();
  if (log != nullptr) {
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
  }
  bool written = log != nullptr && std::fflush(log) == 0 && !std::ferror(log);
  run.files.error_log.reset();
  run.trace.print("Error encountered-Program stopped-Check error.log");
  if (!written) {
    run.trace.print("\nError: could not write the error report to %s\n",
                    run.names.error_log.c_str());
  }
  std::fflush(run.trace.out);
  throw Stop(1, pause_seconds);
}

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
  std::fflush(run.trace.out);
  throw Stop(1, 0);
}

void stop_with_message(Run& run, const std::string& message) {
  run.trace.print("%s", message.c_str());
  std::fflush(run.trace.out);
  throw Stop(1, 0);
}

}  // namespace stormcalc

// stormcalc: single-storm, cell-based watershed model.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/driver.h"
#include "run/run.h"
#include "run/stop.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The process ends right after the run, and handing a million cells and
// their lists back to the allocator one by one costs a tenth of a second
// for nothing: the table is kept to the end. Sanitizer builds free it, so
// that they still check every record's release.
void keep_cell_table(stormcalc::Run& run) {
  if (kSanitized) return;
  // Without the memory for the holder the table is freed as usual.
  static const stormcalc::CellTable* kept =
      new (std::nothrow) stormcalc::CellTable(std::move(run.cells));
  static_cast<void>(kept);
}

// A console pipe closed by its reader (stormcalc ... | head) must not end the
// run: its writes fail and the console goes quiet, the files are written.
void ignore_broken_pipe() {
  std::signal(SIGPIPE, SIG_IGN);
}

int run_main(stormcalc::Run& run, const std::vector<std::string>& args) {
  try {
    return stormcalc::run_stormcalc(run, args);
  } catch (const stormcalc::Stop& stop) {
    run.trace.flush();
    // The pause keeps a console window open long enough to read the message;
    // pipes and batch jobs do not wait.
    if (stop.pause_seconds() > 0 && isatty(STDOUT_FILENO)) {
      std::this_thread::sleep_for(std::chrono::seconds(stop.pause_seconds()));
    }
    return stop.status();
  } catch (const std::bad_alloc&) {
    // The cell table and its lists report their own locations; this is the
    // last guard for any other allocation, so a run never ends by a crash.
    // The progress lines gathered so far go out before the message.
    run.trace.flush();
    std::printf("\nGeneral out of memory error.\nProgram terminated\n");
    stormcalc::report_stop(run, "memory", 0, "General out of memory error.", "");
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  ignore_broken_pipe();
  stormcalc::Run run;
  const int status = run_main(run, args);
  keep_cell_table(run);
  return status;
}

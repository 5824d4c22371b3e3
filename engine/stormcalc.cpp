// stormcalc: single-storm, cell-based watershed model.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "run/driver.h"
#include "run/run.h"
#include "run/stop.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  stormcalc::Run run;
  try {
    return stormcalc::run_stormcalc(run, args);
  } catch (const stormcalc::Stop& stop) {
    std::fflush(stdout);
    // The pause keeps a console window open long enough to read the message;
    // pipes and batch jobs do not wait.
    if (stop.pause_seconds() > 0 && isatty(STDOUT_FILENO)) {
      std::this_thread::sleep_for(std::chrono::seconds(stop.pause_seconds()));
    }
    return stop.status();
  } catch (const std::bad_alloc&) {
    // The cell table and its lists report their own locations; this is the
    // last guard for any other allocation, so a run never ends by a crash.
    std::fflush(stdout);
    std::printf("\nGeneral out of memory error.\nProgram terminated\n");
    return 1;
  }
}

// Progress lines are gathered and written in blocks: every other console text,
// every stop and the end of the Trace must hand them to the stream first, so
// the console holds the same bytes in the same order as with one write a line.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "engine_test_support.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {
namespace {

constexpr const char* kTail = " ... Executing Loop#1a            \r";

// What the stream holds, read without asking the Trace to flush.
std::string stream_text(std::FILE* file) {
  std::fflush(file);
  const long size = std::ftell(file);
  std::string text(static_cast<std::size_t>(size), '\0');
  std::rewind(file);
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fseek(file, 0, SEEK_END);
  return text;
}

// Lines 1..count as the console shows them.
std::string lines(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "  " + std::to_string(n) + kTail;
  return text;
}

// Where two console texts part, for a failure message short enough to read.
std::string where_they_part(const std::string& expected, const std::string& got) {
  std::size_t at = 0;
  while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
  return "they part at byte " + std::to_string(at) + " of " + std::to_string(expected.size()) +
         " expected, " + std::to_string(got.size()) + " written: \"" + got.substr(at, 60) + "\"";
}

void print_lines(const Trace& trace, int count) {
  for (int n = 1; n <= count; ++n) trace.print_progress(n, kTail);
}

TEST(ProgressLines, GoOutBeforeWhatFollowsThem) {
  struct Case {
    const char* name;
    int lines;  // 3000 lines fill more than one block
    std::function<void(stormcalc::Run&)> then;
    std::string after;
  };
  const auto stops = [](const std::function<void(stormcalc::Run&)>& stop) {
    return [stop](stormcalc::Run& run) { EXPECT_EQ(testing::exit_status([&] { stop(run); }), 1); };
  };
  const Case cases[] = {
      {"a trace print", 3, [](stormcalc::Run& run) { run.trace.print("next %d\n", 7); },
       "next 7\n"},
      {"a trace print after several blocks", 3000,
       [](stormcalc::Run& run) { run.trace.print("\n routing sediment\n"); },
       "\n routing sediment\n"},
      {"a stop with a message", 4,
       stops([](stormcalc::Run& run) { stop_with_message(run, "\nERROR: Area of column 5\n"); }),
       "\nERROR: Area of column 5\n"},
      {"a stop with an error report", 2,
       stops([](stormcalc::Run& run) { stop_with_report(run, ErrorReport{}); }),
       "Error encountered-Program stopped-Check error.log"},
      {"an out-of-memory stop", 5,
       stops([](stormcalc::Run& run) { stop_out_of_memory(run, 6, 5); }),
       "\nMemory error in mallocing RUNOFF_INFO for column 5\nProgram terminated\n"},
      {"a flush", 3000, [](stormcalc::Run& run) { run.trace.flush(); }, ""},
  };
  for (const Case& c : cases) {
    testing::ScratchDir dir;  // the error report writes error.log here
    stormcalc::Run run;
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    run.trace.out = file;
    print_lines(run.trace, c.lines);
    c.then(run);
    const std::string expected = lines(c.lines) + c.after, got = stream_text(file);
    EXPECT_TRUE(got == expected) << c.name << ": " << where_they_part(expected, got);
    run.trace.flush();
    run.trace.out = stdout;
    std::fclose(file);
  }
}

TEST(ProgressLines, AreWrittenOnceWhenTheTraceEnds) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    Trace first;
    first.out = file;
    print_lines(first, 2000);
    const Trace second(std::move(first));
  }
  const std::string expected = lines(2000), got = stream_text(file);
  EXPECT_TRUE(got == expected) << where_they_part(expected, got);
  std::fclose(file);
}

}  // namespace
}  // namespace stormcalc

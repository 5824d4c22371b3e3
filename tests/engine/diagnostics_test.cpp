// DEBUG.FLG switches, the common error report and the out-of-memory stop.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_support.h"
#include "input/debug_flags.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {
namespace {

// A flag file with the given switch values (-1: a line with no number).
std::string flag_file(int a[6], int b[9], int c[32]) {
  // The layout is positional: 7 free lines, 6 A lines, 4 comment lines, 9 B lines, 4 comment lines
  // and 32 C lines, 62 in all. One line more or less moves each later switch to a neighbouring
  // position.
  std::string text;
  for (int k = 1; k <= 7; ++k) text += "free text\n";
  // The label carries a digit of its own (A1, B9), so a line such as "A1 label" also checks that
  // this digit is not taken for the switch value.
  auto line = [](const std::string& label, int v) {
    return v < 0 ? label + " label\n" : label + " label " + std::to_string(v) + "\n";
  };
  for (int k = 0; k < 6; ++k) text += line("A" + std::to_string(k + 1), a[k]);
  for (int k = 0; k < 4; ++k) text += "comment\n";
  for (int k = 0; k < 9; ++k) text += line("B" + std::to_string(k + 1), b[k]);
  for (int k = 0; k < 4; ++k) text += "comment\n";
  for (int k = 0; k < 32; ++k) text += line("C" + std::to_string(k + 1), c[k]);
  return text;
}

// Each call starts from a new Trace, so switches that the text leaves alone show their start
// values.
Trace read_flags(const std::string& text) {
  Trace trace;
  testing::MemoryFile file(text);
  read_debug_flags(trace, file.get());
  return trace;
}

TEST(DebugFlags, ExampleFileSwitchesItsGroups) {
  Trace t = read_flags(testing::read_file(testing::example_path("small/DEBUG.FLG")));
  EXPECT_TRUE(t.a(1));
  EXPECT_FALSE(t.a(2));
  EXPECT_TRUE(t.b(2));
  EXPECT_FALSE(t.b(3));
  EXPECT_TRUE(t.c(8));
  EXPECT_FALSE(t.c(32));
  EXPECT_FALSE(t.sediment());
}

TEST(DebugFlags, EveryPositionReadsItsOwnSwitch) {
  int a[6] = {0, 0, 0, 0, 0, 0}, b[9] = {}, c[32] = {};
  a[5] = 1;
  b[8] = 3;
  c[0] = 1;
  c[31] = 7;  // any non-zero is on
  Trace t = read_flags(flag_file(a, b, c));
  EXPECT_TRUE(t.a(6));
  EXPECT_FALSE(t.a(2));  // explicit 0 turns the sediment table off
  EXPECT_TRUE(t.b(9));
  EXPECT_TRUE(t.c(1));
  EXPECT_TRUE(t.c(32));
  for (int n = 2; n <= 31; ++n) EXPECT_FALSE(t.c(n)) << n;
  // Switch numbers count from 1 and the C group ends at 32; a number just outside a group answers
  // off.
  EXPECT_FALSE(t.c(33));
  EXPECT_FALSE(t.b(0));
}

TEST(DebugFlags, StartValuesShortFilesAndLongLines) {
  int a[6] = {-1, -1, -1, -1, -1, -1}, b[9], c[32];
  // Filled by loop because empty braces would give zeros, and an explicit 0 switches A2 off
  // instead of leaving it alone.
  for (int& v : b) v = -1;
  for (int& v : c) v = -1;
  // Lines without numbers keep the start values: only A2 on.
  Trace start = read_flags(flag_file(a, b, c));
  EXPECT_TRUE(start.a(2));
  EXPECT_FALSE(start.a(1));
  EXPECT_FALSE(start.b(1));
  // A file that stops after line 8: the switches of missing lines are off.
  Trace short_file = read_flags("1\n2\n3\n4\n5\n6\n7\nA1 water 1\n");
  EXPECT_TRUE(short_file.a(1));
  // A2 starts on, so off here can only come from its line being absent, unlike the lines without a
  // number above.
  EXPECT_FALSE(short_file.a(2));
  // A line longer than 79 characters runs on into the next switch line.
  int a2[6] = {1, 0, 0, 0, 0, 0}, b2[9] = {}, c2[32] = {};
  // substr(10) drops the first "free text" line with its newline, and the 100 x's take its place.
  // They are read as 79 characters and then the remaining 21, so the seven header reads end one
  // line early. The last header line lands on A1, which finds no number and stays off, and "A1
  // label 1" lands on A2, whose own line says 0.
  std::string shifted = std::string(100, 'x') + "\n" + flag_file(a2, b2, c2).substr(10);
  Trace t = read_flags(shifted);
  EXPECT_FALSE(t.a(1));
  EXPECT_TRUE(t.a(2));
}

TEST(ErrorReport, CommonLayoutReplacesNoErrorsDetected) {
  testing::ScratchDir dir;
  stormcalc::Run run;
  // The log is opened before the stop, so the comparison of the whole file below also shows that
  // nothing written at opening is left in front of the report.
  open_error_log(run);
  ErrorReport r;
  r.heading = "Error Occured in the Cell Division routine!!\n";
  r.cell = 4;
  r.location = "Routine is located in loop 1. \n";
  r.code = 2;
  r.text = "Division 2 not in the range 0-4";
  r.dump = format_text("INPUT:  Division 1     (flag):     %d \n", 5);
  const int pause_seconds = testing::expect_stop(
      run, [&] { stop_with_report(run, r); }, testing::kCheckErrorLog);
  EXPECT_EQ(pause_seconds, 5);
  EXPECT_FALSE(run.files.error_log);
  EXPECT_EQ(testing::read_file("error.log"),
            "Error Occured in the Cell Division routine!!\n"
            "Error occured while processing cell..4 \n"
            "Routine is located in loop 1. \n"
            "========================================================= \n\n"
            "ERROR #2    Division 2 not in the range 0-4 \n\n"
            "========================================================= \n"
            "Data Dump........\n"
            "INPUT:  Division 1     (flag):     5 \n");
}

TEST(ErrorReport, TwoLineMessageCreatesTheLogWhenMissing) {
  testing::ScratchDir dir;
  stormcalc::Run run;
  ErrorReport r;
  r.heading = "Error Occured in the Pesticide cell routine!!\n";
  r.cell = 2;
  r.location = "Routine is located in loop 1 (pesticid) \n";
  // This replaces only the rule above the message; the rule below it keeps its equals signs.
  r.separator_rule = kPesticideReportRule;
  r.code = 3;
  r.text = "first";
  // A second text goes on a line of its own, and the blank line that ends the message moves behind
  // it.
  r.second_text = "second";
  testing::expect_stop(
      run, [&] { stop_with_report(run, r); }, testing::kCheckErrorLog);
  EXPECT_EQ(testing::read_file("error.log"),
            "Error Occured in the Pesticide cell routine!!\n"
            "Error occured while processing cell..2 \n"
            "Routine is located in loop 1 (pesticid) \n"
            "------------------------------------------------------------\n\n"
            "ERROR #3    first \n"
            "second \n\n"
            "========================================================= \n"
            "Data Dump........\n");
}

TEST(MemoryStop, MessageOfEachLocation) {
  struct Case {
    int code;
    int cell;
    const char* text;
  };
  // The lower codes have a wording of their own; 700 stands for a code without one and gets the
  // general text, which prints both the code and the cell.
  const Case cases[] = {
      {0, 0, "\nMemory error in initial calloc...column #0\n"},
      {1, 3, "\nMemory error in mallocing COLLUMN_INFO for column 3\n"},
      {6, 3, "\nMemory error in mallocing RUNOFF_INFO for column 3\n"},
      {8, 4, "\nMemory error in mallocing more NONFEEDLOT_INFO for column 4\n"},
      {10, 4, "\nMemory error in mallocing more FEEDLOT_INFO for column 4\n"},
      {11, 2, "\nMemory error in mallocing FEEDLOT_TOTALS for column 2\n"},
      {700, 5, "\nGeneral out of memory error in location 700 for cell 5.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("location " + std::to_string(c.code));
    stormcalc::Run run;
    testing::expect_stop(
        run, [&] { stop_out_of_memory(run, c.code, c.cell); },
        std::string(c.text) + "Program terminated\n");
  }
}

}  // namespace
}  // namespace stormcalc

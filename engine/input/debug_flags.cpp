#include "input/debug_flags.h"

#include <cstdint>

#include "input/line_scan.h"
#include "input/line_source.h"
#include "run/trace.h"

namespace stormcalc {

namespace {

class FlagLines {
 public:
  explicit FlagLines(std::FILE* flags) : source_(flags) {}

  void skip(int count) {
    for (int k = 0; k < count; ++k) more_ = more_ && source_.next(kDebugLineChars);
  }

  // Value of the next switch line: its number, `start` when the line has
  // none, 0 when the file has no more lines.
  int32_t value(int32_t start) {
    more_ = more_ && source_.next(kDebugLineChars);
    if (!more_) return 0;
    int32_t v = start;
    LineScan(source_.line()).skip_word().skip_word().whole(v);
    return v;
  }

 private:
  LineSource source_;
  bool more_ = true;
};

}  // namespace

void read_debug_flags(Trace& trace, std::FILE* flags) {
  trace.reset_groups();
  FlagLines lines(flags);
  lines.skip(7);
  for (int n = 1; n <= Trace::kTableSwitches; ++n) trace.set_a(n, lines.value(trace.a(n)));
  lines.skip(4);
  for (int n = 1; n <= Trace::kSectionSwitches; ++n) trace.set_b(n, lines.value(trace.b(n)));
  lines.skip(4);
  for (int n = 1; n <= Trace::kRoutineSwitches; ++n) trace.set_c(n, lines.value(trace.c(n)));
}

}  // namespace stormcalc

// Console traces. The switch groups come from DEBUG.FLG (A1-A6 verification
// tables, B1-B9 trace sections, C1-C32 routine traces) and the sediment trace
// from the command line. Every console text of a run goes to `out`, so a test
// can point it at a file.
#pragma once

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

namespace stormcalc {

class Trace {
 public:
  static constexpr int kTableSwitches = 6;
  static constexpr int kSectionSwitches = 9;
  static constexpr int kRoutineSwitches = 32;

  // Switch n of a group, 1-based; numbers outside the group are off.
  bool a(int n) const { return in(n, kTableSwitches) && a_[n] != 0; }
  bool b(int n) const { return in(n, kSectionSwitches) && b_[n] != 0; }
  bool c(int n) const { return in(n, kRoutineSwitches) && c_[n] != 0; }
  bool sediment() const { return sediment_; }

  void set_a(int n, int value) {
    if (in(n, kTableSwitches)) a_[n] = value;
  }
  void set_b(int n, int value) {
    if (in(n, kSectionSwitches)) b_[n] = value;
  }
  void set_c(int n, int value) {
    if (in(n, kRoutineSwitches)) c_[n] = value;
  }
  void set_sediment(bool on) { sediment_ = on; }

  // The start values before DEBUG.FLG is read: only the sediment table (A2) on.
  void reset_groups() {
    for (int& v : a_) v = 0;
    for (int& v : b_) v = 0;
    for (int& v : c_) v = 0;
    a_[2] = 1;
  }

  Trace() = default;
  // The lines not yet written belong to one Trace: a copy would print them
  // twice. A Trace moved from has none.
  Trace(Trace&&) = default;
  Trace& operator=(Trace&&) = delete;
  ~Trace() { write_pending(); }

  // Console stream of the run (traces, progress lines, messages). Code that
  // writes to it by itself, or points it elsewhere, calls flush() first.
  std::FILE* out = stdout;

  // A progress line, "  %d" with n and then `tail`, formatted by hand: on a
  // large watershed printf's cost would show in every pass over the cells.
  // Lines are gathered and go out in blocks, ahead of any other text of the
  // Trace, so the console gets the same bytes in the same order.
  void print_progress(int n, std::string_view tail) const { print_progress("  ", n, tail); }

  // The same with `head` before the number in place of the two spaces.
  void print_progress(std::string_view head, int n, std::string_view tail) const {
    if (!pending_.chars || kPendingChars - pending_.size < kProgressLineChars) make_room();
    pending_.size += write_progress_line(pending_.chars.get() + pending_.size, head, n, tail);
  }

  // The progress line print_progress writes, put in `line`; returns its
  // length. For a caller that gathers many lines and writes them at once.
  static constexpr std::size_t kProgressLineChars = 160;
  static std::size_t progress_line(char (&line)[kProgressLineChars], std::string_view head, int n,
                                   std::string_view tail) {
    return write_progress_line(line, head, n, tail);
  }

  // printf-style text to the console stream.
  void print(const char* format, ...) const __attribute__((format(printf, 2, 3))) {
    write_pending();
    if (silent()) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
  }

  // A console that failed a write (a pipe whose reader has gone) takes no
  // more text; the run and its files go on.
  bool silent() const { return std::ferror(out) != 0; }

  // Writes the gathered progress lines and flushes the console stream.
  void flush() const {
    write_pending();
    std::fflush(out);
  }

 private:
  static bool in(int n, int size) { return n >= 1 && n <= size; }

  // At most kProgressLineChars characters at `line`.
  static std::size_t write_progress_line(char* line, std::string_view head, int n,
                                         std::string_view tail) {
    const std::size_t lead = head.size() < 32 ? head.size() : 32;
    head.copy(line, lead);
    char* end = std::to_chars(line + lead, line + lead + 12, n).ptr;
    const std::size_t room = kProgressLineChars - static_cast<std::size_t>(end - line);
    const std::size_t length = tail.size() < room ? tail.size() : room;
    tail.copy(end, length);
    return static_cast<std::size_t>(end - line) + length;
  }

  void write_pending() const {
    if (pending_.size == 0) return;
    if (!silent()) std::fwrite(pending_.chars.get(), 1, pending_.size, out);
    pending_.size = 0;
  }

  // Space for one more line: the block goes out when full, and is made on
  // the first line.
  void make_room() const {
    if (pending_.chars) {
      write_pending();
    } else {
      pending_.chars = std::make_unique<char[]>(kPendingChars);
    }
  }

  // A block of 64 KiB writes a million-cell pass in some 700 calls instead
  // of a million.
  static constexpr std::size_t kPendingChars = std::size_t{64} * 1024;
  struct Pending {
    std::unique_ptr<char[]> chars;
    std::size_t size = 0;
    Pending() = default;
    Pending(Pending&& other) noexcept
        : chars(std::move(other.chars)), size(std::exchange(other.size, 0)) {}
  };
  mutable Pending pending_;
  int a_[kTableSwitches + 1] = {};
  int b_[kSectionSwitches + 1] = {};
  int c_[kRoutineSwitches + 1] = {};
  bool sediment_ = false;
};

}  // namespace stormcalc

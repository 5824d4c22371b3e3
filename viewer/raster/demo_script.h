#pragma once
// The demonstration script demo.inp: three header items (pictures per cycle, cycles, seconds per
// picture), then one picture name per item, read as the control file's delimited items. The show
// runs the first `pictures` names `cycles` times, reading the script again for each cycle, and
// keeps each picture up for its seconds.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "raster/item_reader.h"
#include "raster/text_source.h"

namespace rillview {

inline constexpr int kDemoHeaderItems = 3;  // pictures per cycle, cycles, seconds per picture
// A picture's wait is cut into steps of at most this many milliseconds, so that a Quit meanwhile
// ends it soon.
inline constexpr int kDemoPollMs = 50;

class DemoShow {
 public:
  using Clock = std::chrono::steady_clock;

  // Reads the script at path (work_dir + "demo.inp").
  explicit DemoShow(const std::string& path);
  // Reads the script from text held in memory (tests, fuzzing).
  static DemoShow from_text(std::string text);

  // The script opened and its three header items were numbers' texts (a missing item is not).
  bool ok() const { return ok_; }
  // True once every cycle has been shown (at once for a show of no pictures or no cycles).
  bool finished() const;
  // The name of the next picture, as written in the script; nullopt when the show is finished or
  // the script lists fewer pictures than it announced.
  std::optional<std::string> nextPicture();
  // How long each picture stays up: the header's seconds, 0 when negative or not finite.
  std::chrono::duration<double> wait() const { return wait_; }
  // While a picture shown at `shown` is to stay up, the milliseconds to wait for events next (at
  // most kDemoPollMs); nullopt once its time is up. The wait runs on a monotonic clock, so a change
  // of day or of the wall clock cannot make it endless.
  std::optional<int> pollFor(Clock::time_point shown, Clock::time_point now = Clock::now()) const;

 private:
  DemoShow() = default;
  void readHeader();
  // Back to the first picture name.
  void reopen();

  std::string path_;
  std::optional<std::string> text_;  // set for a script held in memory
  std::unique_ptr<TextSource> source_;
  std::unique_ptr<ItemReader> items_;
  bool ok_ = false;
  bool ended_ = false;   // the names ran out
  double pictures_ = 0;  // per cycle
  double cycles_ = 0;
  std::chrono::duration<double> wait_{0};
  // Counted as the script's numbers are, so that a fractional or huge count runs as written.
  double cycle_ = 1;    // the cycle under way, from 1
  double picture_ = 1;  // the next picture of that cycle, from 1
};

}  // namespace rillview

// Units of text formatted side by side and written in order: the results
// writer's chunks of cells, formatted by several threads while each output
// stream takes them one after another.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "run/worker_group.h"

namespace stormcalc {

// Runs `units` pieces of work through a ring of texts: `format` fills the
// text of a unit, and each of `writers` takes the units in order. With
// `workers` threads the units are formatted in parallel and each writer
// after the first has a thread of its own, so that the streams are written
// side by side; no more than 2 x workers units are held at once. Without
// workers, or when the system refuses a thread, the calling thread does it
// all, unit by unit. Nothing after a unit whose text has a stop cell is
// written.
//
// Text: clear() empties it for the next unit; `stop_cell` is the cell the
// run stops at, 0 for none.
template <typename Text>
class OrderedRing {
 public:
  using Format = std::function<void(int unit, Text& text)>;
  using Writer = std::function<void(int unit, const Text& text)>;

  OrderedRing(int units, int workers, Format format, std::vector<Writer> writers,
              ThreadStarter start = start_thread)
      : units_(units),
        workers_(workers),
        slots_(workers > 0 ? 2 * workers : 1),
        format_(std::move(format)),
        writers_(std::move(writers)),
        start_(std::move(start)),
        texts_(static_cast<std::size_t>(slots_)),
        slot_unit_(static_cast<std::size_t>(slots_), -1),
        written_(writers_.size(), 0) {}

  // Returns the stop cell of the run, 0 for none.
  int run() {
    if (workers_ == 0) return run_alone();
    // Tasks below `writers` are the writers, the first on the calling
    // thread; the others format.
    const int writers = static_cast<int>(writers_.size());
    WorkerGroup group(workers_ + writers, start_);
    group.run(
        workers_ + writers, [&](int task) { task < writers ? write(task) : work(); },
        [&] { stop_cell_ = run_alone(); });
    return stop_cell_;
  }

 private:
  int run_alone() {
    Text& text = texts_[0];
    for (int u = 0; u < units_; ++u) {
      text.clear();
      format_(u, text);
      for (const Writer& w : writers_) w(u, text);
      if (text.stop_cell != 0) return text.stop_cell;
    }
    return 0;
  }

  int slot(int unit) const { return unit % slots_; }

  int least_written() const { return *std::min_element(written_.begin(), written_.end()); }

  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (next_ < units_ && !stopping_) {
      const int u = next_++;
      // The slot is free once every writer has taken the unit before it.
      changed_.wait(lock, [&] { return stopping_ || least_written() > u - slots_; });
      if (stopping_) return;
      lock.unlock();
      Text& text = texts_[static_cast<std::size_t>(slot(u))];
      text.clear();
      format_(u, text);
      lock.lock();
      slot_unit_[static_cast<std::size_t>(slot(u))] = u;
      changed_.notify_all();
    }
  }

  // Every writer ends with the unit that stops the run.
  void write(int w) {
    const std::size_t wi = static_cast<std::size_t>(w);
    for (int u = 0; u < units_; ++u) {
      const std::size_t s = static_cast<std::size_t>(slot(u));
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return slot_unit_[s] == u; });
      }
      writers_[wi](u, texts_[s]);
      const bool stops = texts_[s].stop_cell != 0;
      std::lock_guard<std::mutex> lock(mutex_);
      written_[wi] = u + 1;
      if (stops) {
        stopping_ = true;
        stop_cell_ = texts_[s].stop_cell;
      }
      changed_.notify_all();
      if (stops) return;
    }
  }

  const int units_;
  const int workers_;
  const int slots_;
  const Format format_;
  const std::vector<Writer> writers_;
  const ThreadStarter start_;
  std::vector<Text> texts_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> slot_unit_;  // the unit whose text a slot holds, -1 none yet
  std::vector<int> written_;    // units taken by each writer
  int next_ = 0;                // the next unit to format
  bool stopping_ = false;       // a writer has reached the stop
  int stop_cell_ = 0;
};

}  // namespace stormcalc

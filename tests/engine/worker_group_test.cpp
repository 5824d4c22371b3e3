// The engine's threads: a WorkerGroup runs a job's tasks side by side or,
// when the system refuses a thread, leaves the whole job to the calling
// thread; the results writer's ring built on it writes every unit in order
// whatever the threads.
#include "run/worker_group.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "output/ordered_ring.h"

namespace stormcalc {
namespace {

constexpr int kAll = 1000;  // a system that starts every thread asked for

// Starts the first `given` threads asked for, then refuses.
ThreadStarter refusing_after(int given) {
  auto started = std::make_shared<int>(0);
  return [started, given](std::function<void()> body) {
    if ((*started)++ >= given) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(std::move(body));
  };
}

// What the tasks of one job did: the order they ran in, and on which thread.
class Log {
 public:
  void note(int task) {
    std::lock_guard<std::mutex> lock(mutex_);
    order_.push_back(task);
    threads_.push_back(std::this_thread::get_id());
  }
  // Waits until `count` tasks have come, for a few seconds at most: tasks
  // that do not run side by side never all arrive.
  bool meet(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++arrived_;
    met_.notify_all();
    return met_.wait_for(lock, std::chrono::seconds(10), [&] { return arrived_ >= count; });
  }
  std::vector<int> order() const { return order_; }
  std::vector<std::thread::id> threads() const { return threads_; }

 private:
  std::mutex mutex_;
  std::condition_variable met_;
  int arrived_ = 0;
  std::vector<int> order_;
  std::vector<std::thread::id> threads_;
};

TEST(WorkerGroup, RunsEveryTaskSideBySideOrAllOnTheCallingThread) {
  struct Case {
    const char* name;
    int threads;  // asked for
    int given;    // extra threads the system starts
    int count;    // tasks of the job
    int size;     // the group's threads, the caller included
    bool side_by_side;
  };
  const Case cases[] = {
      {"no threads asked", 0, kAll, 1, 1, true},
      {"one thread", 1, kAll, 1, 1, true},
      {"four threads, four tasks", 4, kAll, 4, 4, true},
      {"four threads, two tasks", 4, kAll, 2, 4, true},
      {"a job without tasks", 4, kAll, 0, 4, true},
      {"one refused, the job fits the rest", 4, 2, 3, 3, true},
      {"one refused, the job does not fit", 4, 2, 4, 3, false},
      {"every thread refused", 4, 0, 3, 1, false},
      {"more tasks than the caller alone", 1, kAll, 3, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerGroup group(c.threads, refusing_after(c.given));
    EXPECT_EQ(group.size(), c.size);
    // The group serves job after job.
    for (int job = 0; job < 3; ++job) {
      Log log;
      bool all_met = true;
      group.run(c.count, [&](int task) {
        log.note(task);
        if (c.side_by_side && !log.meet(c.count)) all_met = false;
      });
      EXPECT_TRUE(all_met);
      const std::vector<int> order = log.order();
      const std::vector<std::thread::id> threads = log.threads();
      ASSERT_EQ(order.size(), static_cast<std::size_t>(c.count));
      if (c.side_by_side) {
        EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), order.size());
        EXPECT_EQ(std::set<std::thread::id>(threads.begin(), threads.end()).size(), threads.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
          if (order[k] == 0) {
            EXPECT_EQ(threads[k], std::this_thread::get_id());
          }
        }
      } else {
        // In turn from the last task, each before the one that may wait for it.
        std::vector<int> last_first;
        for (int k = c.count - 1; k >= 0; --k) last_first.push_back(k);
        EXPECT_EQ(order, last_first);
        for (std::thread::id id : threads) EXPECT_EQ(id, std::this_thread::get_id());
      }
    }
  }
}

TEST(WorkerGroup, TooSmallAGroupRunsTheJobAlone) {
  WorkerGroup group(3, refusing_after(0));
  int tasks = 0;
  int alone = 0;
  group.run(
      2, [&](int) { ++tasks; }, [&] { ++alone; });
  EXPECT_EQ(tasks, 0);
  EXPECT_EQ(alone, 1);
  group.run(
      1, [&](int) { ++tasks; }, [&] { ++alone; });
  EXPECT_EQ(tasks, 1);
  EXPECT_EQ(alone, 1);
}

// A unit's text for the ring: its number, and a stop at a chosen unit.
struct UnitText {
  std::string text;
  int stop_cell = 0;
  void clear() {
    text.clear();
    stop_cell = 0;
  }
};

TEST(OrderedRing, EveryWriterTakesTheUnitsInOrderUpToTheStop) {
  struct Case {
    const char* name;
    int units;
    int workers;
    int writers;
    int given;      // extra threads the system starts
    int stop_unit;  // -1: none
    bool threaded;  // units formatted off the calling thread
  };
  const Case cases[] = {
      {"no workers", 40, 0, 2, kAll, -1, false},
      {"one worker", 40, 1, 1, kAll, -1, true},
      {"eight workers, three writers", 200, 8, 3, kAll, -1, true},
      {"more units than the ring holds", 50, 2, 2, kAll, -1, true},
      {"a thread refused", 40, 4, 3, 2, -1, false},
      {"stop alone", 40, 0, 2, kAll, 17, false},
      {"stop with workers", 200, 6, 3, kAll, 57, true},
      {"stop at the first unit", 30, 3, 2, kAll, 0, true},
      {"stop, a thread refused", 40, 4, 2, 0, 23, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mutex mutex;
    std::set<std::thread::id> formatters;
    auto format = [&](int unit, UnitText& t) {
      // Uneven work, so that later units are often ready first.
      if (unit % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      t.text = "<" + std::to_string(unit) + ">";
      if (unit == c.stop_unit) t.stop_cell = 1000 + unit;
      std::lock_guard<std::mutex> lock(mutex);
      formatters.insert(std::this_thread::get_id());
    };
    std::vector<std::string> written(static_cast<std::size_t>(c.writers));
    std::vector<OrderedRing<UnitText>::Writer> writers;
    for (std::string& out : written) {
      writers.emplace_back([&out](int, const UnitText& t) { out += t.text; });
    }
    OrderedRing<UnitText> ring(c.units, c.workers, format, std::move(writers),
                               refusing_after(c.given));
    const int stop = ring.run();

    const int last = c.stop_unit >= 0 ? c.stop_unit : c.units - 1;
    std::string expected;
    for (int u = 0; u <= last; ++u) expected += "<" + std::to_string(u) + ">";
    for (const std::string& out : written) EXPECT_EQ(out, expected);
    EXPECT_EQ(stop, c.stop_unit >= 0 ? 1000 + c.stop_unit : 0);
    EXPECT_EQ(formatters.count(std::this_thread::get_id()) == 0, c.threaded);
  }
}

}  // namespace
}  // namespace stormcalc

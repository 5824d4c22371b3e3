/*
 * Runs one task on several threads at once, with the calling thread taking index 0 and the workers
 * the indices from 1. Each shared run raises round_ under the mutex, wakes the workers and waits
 * until running_ is back to 0, so the caller's task outlives its use.
 */
#include "run/worker_group.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace stormcalc {

std::thread start_thread(std::function<void()> body) {
  return std::thread(std::move(body));
}

WorkerGroup::WorkerGroup(int threads, const ThreadStarter& start) {
  // Room first, so that a thread once started always has its place.
  threads_.reserve(static_cast<std::size_t>(std::max(threads - 1, 0)));
  for (int k = 1; k < threads; ++k) {
    try {
      threads_.push_back(start([this, k] { serve(k); }));
    } catch (const std::system_error&) {
      break;  // work with the threads there are
    }
  }
}

WorkerGroup::~WorkerGroup() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerGroup::serve(int k) {
  uint64_t seen = 0;
  for (;;) {
    const Task* task = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
      // A worker beyond count_ still notes the round as seen, then sleeps again without touching
      // running_.
      if (k < count_) task = task_;
    }
    if (task == nullptr) continue;
    (*task)(k);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --running_;
    }
    done_.notify_all();
  }
}

void WorkerGroup::run(int count, const Task& task, const std::function<void()>& alone) {
  if (count < 1) return;
  if (count > size()) {
    if (alone) {
      alone();
    } else {
      for (int k = count - 1; k >= 0; --k) task(k);
    }
    return;
  }
  if (count > 1) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_ = &task;
      count_ = count;
      running_ = count - 1;
      ++round_;
    }
    start_.notify_all();
  }
  task(0);
  if (count > 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return running_ == 0; });
    task_ = nullptr;
  }
}

int default_thread_count(int cap) {
  const int machine = static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0, which becomes 1; the inner max keeps the upper bound from
  // falling below the lower. With 16 processors, a cap of 8 gives 8 and a cap of 0 gives 1.
  return std::clamp(machine, 1, std::max(cap, 1));
}

}  // namespace stormcalc

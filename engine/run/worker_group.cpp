#include "run/worker_group.h"

#include <algorithm>
#include <system_error>

namespace stormcalc {

WorkerGroup::WorkerGroup(int threads) {
  for (int k = 1; k < threads; ++k) {
    try {
      threads_.emplace_back([this, k] { serve(k); });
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
    const std::function<void(int)>* task = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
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

void WorkerGroup::run(int count, const std::function<void(int)>& task) {
  count = std::clamp(count, 1, size());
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
  return std::clamp(machine, 1, std::max(cap, 1));
}

}  // namespace stormcalc

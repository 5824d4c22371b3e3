// A few threads kept for the length of one job, each given the same task with
// its own index, the calling thread taking index 0.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace stormcalc {

class WorkerGroup {
 public:
  // Up to `threads` workers, the caller included; fewer when the system
  // refuses a thread (one, the caller alone, always works).
  explicit WorkerGroup(int threads);
  ~WorkerGroup();
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;

  int size() const { return static_cast<int>(threads_.size()) + 1; }

  // Runs task(k) for k = 0 .. count - 1 (count at most size()) and returns
  // when every one has ended. The task must not throw.
  void run(int count, const std::function<void(int)>& task);

 private:
  void serve(int k);

  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  const std::function<void(int)>* task_ = nullptr;
  int count_ = 0;
  int running_ = 0;
  uint64_t round_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Threads for a large job: the machine's, at most `cap`, at least one.
int default_thread_count(int cap);

}  // namespace stormcalc

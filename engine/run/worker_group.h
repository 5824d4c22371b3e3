// The engine's one way to share work between threads: a few threads kept for
// the length of one job, each given a task by its index, the calling thread
// taking index 0. The reader cuts and reads its stretches with it, and the
// results writer formats and writes its chunks with it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace stormcalc {

// Starts a thread that runs `body`; throws std::system_error when the system
// refuses the thread.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
std::thread start_thread(std::function<void()> body);

class WorkerGroup {
 public:
  using Task = std::function<void(int)>;

  // Up to `threads` workers, the caller included; fewer when the system
  // refuses a thread (one, the caller alone, always works).
  explicit WorkerGroup(int threads, const ThreadStarter& start = start_thread);
  ~WorkerGroup();
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;

  int size() const { return static_cast<int>(threads_.size()) + 1; }

  // Runs task(k) for k = 0 .. count - 1 side by side, task 0 on the calling
  // thread, and returns when every one has ended; the tasks must not throw.
  // A group smaller than `count` (the system refused a thread) leaves the
  // whole job to the calling thread: it runs `alone`, or without one the
  // tasks in turn from the last to the first, so that a task may wait for
  // what a later one gives.
  void run(int count, const Task& task, const std::function<void()>& alone = {});

 private:
  void serve(int k);

  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  const Task* task_ = nullptr;
  int count_ = 0;
  int running_ = 0;
  uint64_t round_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Threads for a large job: the machine's, at most `cap`, at least one.
int default_thread_count(int cap);

}  // namespace stormcalc

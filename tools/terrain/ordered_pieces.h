#pragma once
// Output made in pieces on several threads and written in order: the bytes
// of a file are the same for any number of threads, because every piece is
// made on its own and handed on strictly by its number.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace terrain {

// The bytes of one piece: room is asked for before it is written and kept
// from one piece to the next, never cleared byte by byte.
class PieceBuffer {
 public:
  void clear() { used_ = 0; }
  // At least n bytes to write at; commit() says how many were written.
  char* room(size_t n) {
    if (capacity_ - used_ < n) {
      const size_t capacity = std::max(used_ + n, 2 * capacity_);
      std::unique_ptr<std::byte[]> bigger(new std::byte[capacity]);
      if (used_) std::copy(data_.get(), data_.get() + used_, bigger.get());
      data_ = std::move(bigger);
      capacity_ = capacity;
    }
    return reinterpret_cast<char*>(data_.get() + used_);
  }
  void commit(size_t n) { used_ += n; }
  const char* data() const { return reinterpret_cast<const char*>(data_.get()); }
  size_t size() const { return used_; }

 private:
  std::unique_ptr<std::byte[]> data_;  // bytes, in which numbers may be built as well
  size_t capacity_ = 0, used_ = 0;
};

// Threads the work on whole rasters uses at most; more gain little on work
// bound by memory, such as formatting a raster.
inline constexpr unsigned kMaxWorkerThreads = 8;

inline unsigned worker_threads() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkerThreads);
}

// Calls make(k, buffer) for every piece k from 0 to pieces - 1, on up to
// `threads` threads, each into a buffer of its own (cleared before it), and
// put(buffer) on the calling thread in the order of k. At most two pieces a
// thread are held at any time. An exception from either ends the work and is
// rethrown here, after every thread has stopped.
template <class Buffer, class Make, class Put>
void make_in_order(size_t pieces, unsigned threads, const Make& make, const Put& put) {
  threads = static_cast<unsigned>(std::min<size_t>(std::max(threads, 1u), pieces));
  if (threads <= 1) {
    Buffer buffer;
    for (size_t k = 0; k < pieces; ++k) {
      buffer.clear();
      make(k, buffer);
      put(buffer);
    }
    return;
  }
  const size_t slots = 2 * static_cast<size_t>(threads);
  std::vector<Buffer> buffer(slots);
  std::vector<char> ready(slots, 0);  // piece made and waiting to be put
  std::mutex m;
  std::condition_variable made, freed;
  size_t next = 0;  // next piece to make
  size_t done = 0;  // pieces put so far
  bool stop = false;
  std::exception_ptr failure;

  auto work = [&] {
    std::unique_lock lock(m);
    for (;;) {
      freed.wait(lock, [&] { return stop || next >= pieces || next < done + slots; });
      if (stop || next >= pieces) return;
      const size_t k = next++;
      Buffer& b = buffer[k % slots];
      lock.unlock();
      try {
        b.clear();
        make(k, b);
      } catch (...) {
        lock.lock();
        if (!failure) failure = std::current_exception();
        stop = true;
        made.notify_all();
        freed.notify_all();
        return;
      }
      lock.lock();
      ready[k % slots] = 1;
      made.notify_all();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads);
  try {
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    while (done < pieces) {  // only this thread changes `done`, under the lock
      const size_t slot = done % slots;
      {
        std::unique_lock lock(m);
        made.wait(lock, [&] { return stop || ready[slot]; });
        if (stop) break;
      }
      put(buffer[slot]);  // no thread touches the slot until it is freed
      std::lock_guard lock(m);
      ready[slot] = 0;
      ++done;
      freed.notify_all();
    }
  } catch (...) {
    std::lock_guard lock(m);
    if (!failure) failure = std::current_exception();
    stop = true;
    freed.notify_all();
  }
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

// Calls work(k) for every piece k from 0 to pieces - 1 on up to `threads`
// threads, in no particular order; the pieces must not share what they
// write. An exception ends the work and is rethrown here.
template <class Work>
void for_each_piece(size_t pieces, unsigned threads, const Work& work) {
  struct Nothing {
    void clear() {}
  };
  make_in_order<Nothing>(
      pieces, threads, [&](size_t k, Nothing&) { work(k); }, [](const Nothing&) {});
}

}  // namespace terrain

// Storage of the cell table. A million-cell watershed needs the better part
// of a gigabyte of zero-filled records. The table takes fresh memory from the
// system, which comes cleared, so a record whose default state is all zero
// bytes is not written when it is made: the kernel clears each page when it
// is first written, by whichever thread writes there first.
//
// The table does not ask for huge pages. Where the system gives them only on
// request, it makes each one at the fault, compacting memory there and then
// when no free 2 MiB block is left; on a machine whose memory is held by the
// page cache that is the rule past a few gigabytes, and the first touch of a
// 4-million-cell table then took several times the system time it takes in
// small pages.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "run/records.h"

namespace stormcalc {

// Whether a default-made T is all zero bytes, as fresh memory already is.
template <typename T>
bool default_is_zero_bytes() {
  static const bool zero = [] {
    alignas(T) unsigned char bytes[sizeof(T)] = {};
    T* made = ::new (static_cast<void*>(bytes)) T();
    unsigned char copy[sizeof(T)];
    std::memcpy(copy, bytes, sizeof(T));
    made->~T();
    for (unsigned char b : copy) {
      if (b != 0) return false;
    }
    return true;
  }();
  return zero;
}

template <typename T>
struct LargeTableAllocator {
  using value_type = T;

  LargeTableAllocator() = default;
  template <typename U>
  LargeTableAllocator(const LargeTableAllocator<U>&) {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
#if defined(__linux__)
    if (bytes >= kMappedFrom) {
      // Mapped memory is cleared by the system and goes back to it whole.
      void* map =
          ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (map == MAP_FAILED) throw std::bad_alloc();
      return static_cast<T*>(map);
    }
#endif
    void* p = std::calloc(n > 0 ? n : 1, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept {
#if defined(__linux__)
    if (n * sizeof(T) >= kMappedFrom) {
      ::munmap(p, n * sizeof(T));
      return;
    }
#endif
    std::free(p);
  }

  // Making a record with no values: nothing to write on cleared memory. The
  // table is sized once and never shrinks, so every slot it makes is fresh.
  template <typename U>
  void construct(U* p) {
    if (!default_is_zero_bytes<U>()) ::new (static_cast<void*>(p)) U();
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  bool operator==(const LargeTableAllocator<U>&) const noexcept {
    return true;
  }

 private:
  // Smaller tables come from the heap.
  static constexpr std::size_t kMappedFrom = std::size_t{8} << 20;
};

// Slot 0 unused, 1..N the input cells, N+1 the outside of the watershed.
using CellTable = std::vector<COLLUMN_INFO, LargeTableAllocator<COLLUMN_INFO>>;

}  // namespace stormcalc

// Storage of the cell table. A million-cell watershed needs the better part
// of a gigabyte of zero-filled records. The table takes fresh memory from the
// system, which comes cleared, so a record whose default state is all zero
// bytes is not written when it is made: the kernel clears each page when it
// is first written, by whichever thread writes there first.
//
// Huge pages make that first touch and the release at the end cheaper, but
// where the system gives them only on request it makes each one at the
// fault, compacting memory there and then when no free 2 MiB block is left;
// past a few gigabytes on a machine whose memory is held by the page cache
// that multiplied the system time of the read. So the table asks for huge
// pages only over as much of it as half the free 2 MiB blocks would hold,
// and takes small pages for the rest.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iosfwd>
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

// Free memory in blocks of 2 MiB and more, which huge pages are made of
// without compacting; 0 when the system does not tell. The second form reads
// the text of /proc/buddyinfo from `buddyinfo`.
std::size_t free_huge_page_bytes();
std::size_t free_huge_page_bytes(std::istream& buddyinfo);

template <typename T>
struct LargeTableAllocator {
  using value_type = T;

  LargeTableAllocator() = default;
  template <typename U>
  LargeTableAllocator(const LargeTableAllocator<U>&) {}

  T* allocate(std::size_t n) {
    if (n > (static_cast<std::size_t>(-1) - 2 * kHugePage) / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
#if defined(__linux__)
    if (bytes >= kMappedFrom) {
      // Mapped memory is cleared by the system; map a huge page more than
      // needed and give back what lies outside the aligned part.
      const std::size_t rounded = mapped_bytes(bytes);
      void* map = ::mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (map == MAP_FAILED) throw std::bad_alloc();
      char* first = static_cast<char*>(map);
      char* aligned =
          first + (kHugePage - reinterpret_cast<std::uintptr_t>(first) % kHugePage) % kHugePage;
      if (aligned > first) ::munmap(first, static_cast<std::size_t>(aligned - first));
      char* tail = aligned + rounded;
      const std::size_t tail_bytes = static_cast<std::size_t>(first + rounded + kHugePage - tail);
      if (tail_bytes > 0) ::munmap(tail, tail_bytes);
#if defined(MADV_HUGEPAGE)
      const std::size_t huge =
          std::min(rounded, free_huge_page_bytes() / 2 / kHugePage * kHugePage);
      if (huge > 0) ::madvise(aligned, huge, MADV_HUGEPAGE);  // a hint; failure is harmless
#endif
      return reinterpret_cast<T*>(aligned);
    }
#endif
    void* p = std::calloc(n > 0 ? n : 1, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept {
#if defined(__linux__)
    if (n * sizeof(T) >= kMappedFrom) {
      ::munmap(p, mapped_bytes(n * sizeof(T)));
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
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  static constexpr std::size_t kMappedFrom = 4 * kHugePage;
  static std::size_t mapped_bytes(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
  }
};

// Slot 0 unused, 1..N the input cells, N+1 the outside of the watershed.
using CellTable = std::vector<COLLUMN_INFO, LargeTableAllocator<COLLUMN_INFO>>;

}  // namespace stormcalc

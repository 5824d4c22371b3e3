// Storage of the cell table. A million-cell watershed needs the better part
// of a gigabyte of zero-filled records; on Linux the table asks for huge
// pages, which cuts the cost of first touching that memory several-fold.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "run/records.h"

namespace stormcalc {

template <typename T>
struct LargeTableAllocator {
  using value_type = T;

  LargeTableAllocator() = default;
  template <typename U>
  LargeTableAllocator(const LargeTableAllocator<U>&) {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    std::size_t bytes = n * sizeof(T);
    void* p = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (bytes >= 4 * kHugePage) {
      std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
      p = std::aligned_alloc(kHugePage, rounded);
      if (p != nullptr) ::madvise(p, rounded, MADV_HUGEPAGE);  // a hint; failure is harmless
    }
#endif
    if (p == nullptr) p = std::malloc(bytes > 0 ? bytes : 1);
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) noexcept {
    std::free(p);
  }

  template <typename U>
  bool operator==(const LargeTableAllocator<U>&) const noexcept {
    return true;
  }
};

// Slot 0 unused, 1..N the input cells, N+1 the outside of the watershed.
using CellTable = std::vector<COLLUMN_INFO, LargeTableAllocator<COLLUMN_INFO>>;

}  // namespace stormcalc

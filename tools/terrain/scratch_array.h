#pragma once
// A large working array that is written before it is read: it is not
// cleared on allocation, and it asks for huge pages, because the walks along
// the flow read it at rasters far apart, where small pages would cost a
// translation miss on most steps. Its memory goes back to the system as soon
// as it is destroyed.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace terrain {

template <class T>
class ScratchArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  ScratchArray() = default;
  explicit ScratchArray(size_t n) : size_(n) {
    if (n == 0) return;
    if (n > SIZE_MAX / sizeof(T) - kHugePage) throw std::bad_alloc();
    // Room to start on a huge-page boundary, so that every page can be huge.
    mapped_ = n * sizeof(T) + kHugePage;
    void* p = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    base_ = p;
    const uintptr_t at = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
    ::madvise(reinterpret_cast<void*>(at), n * sizeof(T), MADV_HUGEPAGE);  // a hint only
    data_ = reinterpret_cast<T*>(at);
  }
  ~ScratchArray() { release(); }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;
  ScratchArray(ScratchArray&& o) noexcept { *this = static_cast<ScratchArray&&>(o); }
  ScratchArray& operator=(ScratchArray&& o) noexcept {
    if (this != &o) {
      release();
      base_ = o.base_, data_ = o.data_, size_ = o.size_, mapped_ = o.mapped_;
      o.base_ = nullptr, o.data_ = nullptr, o.size_ = 0, o.mapped_ = 0;
    }
    return *this;
  }

  size_t size() const { return size_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  void release() {
    if (base_) ::munmap(base_, mapped_);
    base_ = nullptr, data_ = nullptr, size_ = 0, mapped_ = 0;
  }

 private:
  static constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  void* base_ = nullptr;
  T* data_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;
};

}  // namespace terrain

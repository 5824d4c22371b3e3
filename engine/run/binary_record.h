// Fixed-size little-endian record buffers that the binary record files are
// copied from. Fields are placed at byte offsets; no padding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "run/record_layouts.h"

namespace stormcalc {

template <std::size_t Size>
class BinaryRecord {
 public:
  static constexpr std::size_t kSize = Size;

  void put_int(std::size_t offset, int32_t value) { put_u32(offset, static_cast<uint32_t>(value)); }
  void put_real(std::size_t offset, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_u32(offset, bits);
  }
  // Up to `length` bytes of a text, zero-padded.
  void put_text(std::size_t offset, const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length && offset + i < Size; ++i) {
      bytes_[offset + i] = 0;
    }
    for (std::size_t i = 0; i < length && offset + i < Size && text[i] != '\0'; ++i) {
      bytes_[offset + i] = static_cast<unsigned char>(text[i]);
    }
  }
  int32_t get_int(std::size_t offset) const { return static_cast<int32_t>(get_u32(offset)); }
  float get_real(std::size_t offset) const {
    uint32_t bits = get_u32(offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  void clear() { bytes_.fill(0); }
  const unsigned char* data() const { return bytes_.data(); }
  static constexpr std::size_t size() { return Size; }

 private:
  void put_u32(std::size_t offset, uint32_t v) {
    if (offset + 4 > Size) return;
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<unsigned char>(v >> (8 * i));
  }
  uint32_t get_u32(std::size_t offset) const {
    if (offset + 4 > Size) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes_[offset + i]) << (8 * i);
    return v;
  }
  std::array<unsigned char, Size> bytes_{};
};

// The in-memory records, one per record kind, filled in place while the
// computations run; their layouts are in run/record_layouts.h.
struct BinaryRecords {
  BinaryRecord<layout::cell_hydrology::kSize> cell_hydrology;
  BinaryRecord<layout::cell_impoundment::kSize> cell_impoundment;
  BinaryRecord<layout::routed_hydrology::kSize> routed_hydrology;
  BinaryRecord<layout::point_source::kSize> point_source;
  BinaryRecord<layout::impoundment_increment::kSize> impoundment_increment;
  BinaryRecord<layout::cell_source::kSize> cell_source;
  BinaryRecord<layout::routed_source::kSize> routed_source;
  BinaryRecord<layout::cell_pesticide::kSize> cell_pesticide;
  BinaryRecord<layout::routed_pesticide::kSize> routed_pesticide;
};

}  // namespace stormcalc

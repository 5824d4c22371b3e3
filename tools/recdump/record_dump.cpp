/*
 * Turns a binary record file into tab-separated text. dump_file reads the whole file into memory
 * and settles the kind; dump_bytes then picks the walker for that kind, which moves the position
 * held in Dump forward one header or record at a time. A walker returns false as soon as the bytes
 * do not fit its layout, and the position reached goes into the error message. Lines printed
 * before that point stay in the output.
 */
#include "record_dump.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "run/record_layouts.h"

namespace recdump {

namespace {

namespace layout = stormcalc::layout;
using layout::Field;
using layout::FieldKind;

// Describes one record layout. Dump tells kinds apart by the address of these objects, so each
// kind must stay a single object and be passed by reference, not copied.
struct RecordKind {
  const char* name;
  std::span<const Field> fields;
  std::size_t size;
};

const RecordKind kCellHydrology{"cell_hydrology", layout::cell_hydrology::kFields,
                                layout::cell_hydrology::kSize};
const RecordKind kCellImpoundment{"cell_impoundment", layout::cell_impoundment::kFields,
                                  layout::cell_impoundment::kSize};
const RecordKind kRoutedCellHead{"routed_cell_head", layout::routed_cell_head::kFields,
                                 layout::routed_cell_head::kSize};
const RecordKind kPointSource{"point_source", layout::point_source::kFields,
                              layout::point_source::kSize};
const RecordKind kImpoundmentIncrement{"impoundment_increment",
                                       layout::impoundment_increment::kFields,
                                       layout::impoundment_increment::kSize};
const RecordKind kRoutedHydrology{"routed_hydrology", layout::routed_hydrology::kFields,
                                  layout::routed_hydrology::kSize};
const RecordKind kCellSource{"cell_source", layout::cell_source::kFields,
                             layout::cell_source::kSize};
const RecordKind kRoutedSource{"routed_source", layout::routed_source::kFields,
                               layout::routed_source::kSize};
const RecordKind kCellPesticide{"cell_pesticide", layout::cell_pesticide::kFields,
                                layout::cell_pesticide::kSize};
const RecordKind kRoutedPesticide{"routed_pesticide", layout::routed_pesticide::kFields,
                                  layout::routed_pesticide::kSize};

// Holds the bytes and the read position. The position moves only past a header or record that fits
// whole, so after a failure it still stands at the start of what did not fit.
class Dump {
 public:
  Dump(std::vector<unsigned char> bytes, std::FILE* out) : bytes_(std::move(bytes)), out_(out) {}

  std::size_t size() const { return bytes_.size(); }
  std::size_t at() const { return at_; }
  bool fits(std::size_t offset, std::size_t length) const {
    // Subtracting after the first test avoids an offset + length that could wrap around. With 10
    // bytes, offset 8 and length 4, only 2 remain and the answer is no.
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  // Reads low byte first whatever the machine's own order: 2C 01 00 00 is 44 + 1 * 256 = 300. It
  // does no bounds check, so the caller must have asked fits first.
  int32_t int_at(std::size_t offset) const {
    uint32_t v = 0;
    for (std::size_t i = 0; i < layout::kFieldBytes; ++i) {
      // Widened to unsigned before the shift, as a high byte shifted as a plain int could run into
      // the sign bit.
      v |= static_cast<uint32_t>(bytes_[offset + i]) << (8 * i);
    }
    return static_cast<int32_t>(v);
  }

  // The num_cells header.
  bool header() {
    if (!fits(at_, layout::kFieldBytes)) return false;
    std::fprintf(out_, "num_cells\t%d\n", int_at(at_));
    at_ += layout::kFieldBytes;
    return true;
  }

  // One record at the current position; the field names head the first of a
  // run of records of the same kind.
  bool record(const RecordKind& kind) {
    if (!fits(at_, kind.size)) return false;
    // A cell followed by two ponds and another cell prints headings for the cell, the first pond
    // and the second cell, because the kind changes there.
    if (&kind != last_) {
      std::fputs(kind.name, out_);
      for (const Field& f : kind.fields) {
        for (int i = 0; i < f.count; ++i) {
          if (f.count == 1) {
            std::fprintf(out_, "\t%s", f.name);
          } else {
            // Elements of a repeated field are numbered from the field's own first index: count 3
            // and first 1 give the suffixes 1, 2 and 3.
            std::fprintf(out_, "\t%s%d", f.name, f.first + i);
          }
        }
      }
      std::fputc('\n', out_);
      last_ = &kind;
    }
    std::fputs(kind.name, out_);
    for (const Field& f : kind.fields) {
      for (int i = 0; i < f.count; ++i)
        print(f, at_ + f.offset + f.stride * static_cast<std::size_t>(i));
    }
    std::fputc('\n', out_);
    // Steps by the record's full size, so bytes that no field describes are passed over as well.
    at_ += kind.size;
    return true;
  }

 private:
  void print(const Field& f, std::size_t offset) {
    switch (f.kind) {
      case FieldKind::kInt:
        std::fprintf(out_, "\t%d", int_at(offset));
        break;
      case FieldKind::kReal: {
        const auto bits = static_cast<uint32_t>(int_at(offset));
        float v;
        // Copies the bit pattern, since a cast would convert the integer's value. Nine significant
        // digits are enough to read the same float back.
        std::memcpy(&v, &bits, sizeof v);
        std::fprintf(out_, "\t%.9g", static_cast<double>(v));
        break;
      }
      case FieldKind::kText: {
        std::fputc('\t', out_);
        for (std::size_t i = 0; i < layout::kFieldBytes; ++i) {
          const unsigned char ch = bytes_[offset + i];
          // Text ends at the first zero byte or at the field's full width.
          if (ch == 0) break;
          // Control characters become '?', so a tab or line break in the data cannot split the
          // table.
          std::fputc(ch >= 0x20 && ch < 0x7f ? ch : '?', out_);
        }
        break;
      }
    }
  }

  std::vector<unsigned char> bytes_;
  std::FILE* out_;
  std::size_t at_ = 0;
  const RecordKind* last_ = nullptr;
};

// hyd: each cell record is followed by its impoundment_count pond records.
bool cell_hydrology_file(Dump& d) {
  if (!d.header()) return false;
  while (d.at() < d.size()) {
    const std::size_t start = d.at();
    if (!d.record(kCellHydrology)) return false;
    // record has already moved the position on, so the count is read from the saved start. A count
    // of zero or less means no pond records are read.
    const int32_t ponds = d.int_at(start + layout::cell_hydrology::kImpoundmentCount);
    for (int32_t k = 0; k < ponds; ++k) {
      if (!d.record(kCellImpoundment)) return false;
    }
  }
  return true;
}

// hyr: the head gives the pond count, but the point-source count stands only
// in the routed record at the end. The count taken is the first k whose
// routed record agrees: its point_source_count is k, its cell position is a
// cell of the watershed, and it ends the file or is followed by a head.
bool routed_hydrology_file(Dump& d) {
  namespace hyr = layout::routed_hydrology;
  namespace head = layout::routed_cell_head;
  if (!d.fits(0, layout::kFieldBytes)) return false;
  // Read ahead of header, which prints the same number and moves past it, because agrees needs it
  // as the upper bound for cell positions.
  const int32_t num_cells = d.int_at(0);
  auto is_head = [&d](std::size_t at) {
    return d.fits(at, head::kSize) && d.int_at(at + head::kImpoundmentCount) >= 0 &&
           d.int_at(at + head::kZero) == 0;
  };
  auto agrees = [&](std::size_t routed, int32_t points) {
    const int32_t cell = d.int_at(routed + hyr::kCellPosition);
    const std::size_t end = routed + hyr::kSize;
    return d.int_at(routed + hyr::kPointSourceCount) == points && cell >= 1 && cell <= num_cells &&
           (end == d.size() || is_head(end));
  };
  if (!d.header()) return false;
  while (d.at() < d.size()) {
    // Also guarantees a pond count of at least 0 before it is converted to an unsigned size below.
    if (!is_head(d.at())) return false;
    const int32_t ponds = d.int_at(d.at() + head::kImpoundmentCount);
    const std::size_t after_head = d.at() + kRoutedCellHead.size;
    const std::size_t pond_bytes = static_cast<std::size_t>(ponds) * kImpoundmentIncrement.size;
    int32_t points = -1;
    for (int32_t k = 0;; ++k) {
      // Tries the place the routed record would have with k point sources: with 2 ponds and k = 1
      // it lies one point source and two increments after the head. Each k moves it further on, so
      // the loop ends at the latest when the record no longer fits.
      const std::size_t routed =
          after_head + static_cast<std::size_t>(k) * kPointSource.size + pond_bytes;
      if (!d.fits(routed, hyr::kSize)) break;
      if (agrees(routed, k)) {
        points = k;
        break;
      }
    }
    // Nothing of this group has been printed yet, so the reported byte is that of its head.
    if (points < 0) return false;
    // The results need no check: the routed record at the end of the group was found to fit, so
    // everything before it does too.
    d.record(kRoutedCellHead);
    for (int32_t k = 0; k < points; ++k) d.record(kPointSource);
    for (int32_t k = 0; k < ponds; ++k) d.record(kImpoundmentIncrement);
    d.record(kRoutedHydrology);
  }
  return true;
}

// For files of one record kind, with or without the num_cells header. The last record must end
// exactly at the end of the file; without a header, an empty file counts as whole and prints
// nothing.
bool plain_file(Dump& d, const RecordKind& kind, bool header) {
  if (header && !d.header()) return false;
  while (d.at() < d.size()) {
    if (!d.record(kind)) return false;
  }
  return true;
}

}  // namespace

int dump_file(const std::string& path, const std::string& kind_arg, std::FILE* out,
              std::FILE* err) {
  // An explicit kind wins over the ending. A path shorter than three characters gives an empty
  // kind, which dump_bytes refuses.
  const std::string kind =
      !kind_arg.empty() ? kind_arg : (path.size() >= 3 ? path.substr(path.size() - 3) : "");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(err, "recdump: cannot open [%s]: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  return dump_bytes(std::move(bytes), kind, path, out, err);
}

// Returns 0 for a whole file and 1 for an unknown kind or one that breaks off. Kinds are compared
// exactly, so "HYD" is refused.
int dump_bytes(std::vector<unsigned char> bytes, const std::string& kind, const std::string& path,
               std::FILE* out, std::FILE* err) {
  Dump d(std::move(bytes), out);
  bool whole;
  if (kind == "hyd") {
    whole = cell_hydrology_file(d);
  } else if (kind == "hyr") {
    whole = routed_hydrology_file(d);
  } else if (kind == "src") {
    whole = plain_file(d, kCellSource, false);
  } else if (kind == "dep") {
    whole = plain_file(d, kRoutedSource, false);
  } else if (kind == "pst") {
    whole = plain_file(d, kCellPesticide, true);
  } else if (kind == "psr") {
    whole = plain_file(d, kRoutedPesticide, true);
  } else {
    std::fprintf(err, "recdump: [%s] is no record file kind; give one of hyd hyr src dep pst psr\n",
                 kind.c_str());
    return 1;
  }
  if (!whole) {
    std::fprintf(err, "recdump: [%s] breaks off at byte %zu of %zu: not a whole %s file\n",
                 path.c_str(), d.at(), d.size(), kind.c_str());
    return 1;
  }
  return 0;
}

}  // namespace recdump

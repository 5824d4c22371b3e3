#include "input/line_pieces.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>

#include "run/worker_group.h"

namespace stormcalc {

namespace {

// A thread's share of the text is at least this many bytes.
constexpr std::size_t kMinPartBytes = std::size_t{16} << 10;

// First LF or CR in [p, last), or last. Eight bytes at a time: a byte equal
// to LF or CR becomes zero under the xor, and the lowest byte flagged by the
// zero-byte test is exact (false flags only sit above a true one).
const char* find_line_end(const char* p, const char* last) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    for (; last - p >= 8; p += 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      const uint64_t lf = w ^ (kOnes * '\n');
      const uint64_t cr = w ^ (kOnes * '\r');
      const uint64_t hit = (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighs;
      if (hit != 0) return p + (std::countr_zero(hit) >> 3);
    }
  }
  for (; p < last; ++p) {
    if (*p == '\n' || *p == '\r') return p;
  }
  return last;
}

// The first offset in [from, end) where a piece surely begins, or end.
std::size_t line_start_from(const char* text, std::size_t from, std::size_t end) {
  for (std::size_t p = std::max<std::size_t>(from, 1); p < end; ++p) {
    const char before = text[p - 1];
    if (before == '\n' || (before == '\r' && text[p] != '\n')) return p;
  }
  return end;
}

}  // namespace

PieceAt piece_at(const char* text, std::size_t from, std::size_t end, bool at_end,
                 std::size_t max_chars) {
  PieceAt r;
  r.next = from;
  if (from >= end) return r;
  const std::size_t limit = std::min(max_chars, end - from);
  const char* first = text + from;
  const char* q = find_line_end(first, first + limit);
  r.piece.start = from;
  r.piece.length = static_cast<uint32_t>(q - first);
  if (q < first + limit) {
    r.piece.line_end = true;
    std::size_t next = from + r.piece.length + 1;
    if (*q == '\r') {
      // A CR followed by LF is one line end.
      if (next < end) {
        next += text[next] == '\n';
      } else if (!at_end) {
        return r;
      }
    }
    r.next = next;
    r.found = true;
  } else if (limit == max_chars || at_end) {
    r.next = from + limit;
    r.found = true;
  }
  return r;
}

void PieceList::split(const char* text, std::size_t from, std::size_t end, bool at_end,
                      std::size_t max_chars, WorkerGroup& group) {
  const std::size_t parts =
      plan(text, from, end, at_end, max_chars, static_cast<std::size_t>(group.size()));
  std::atomic<bool> out_of_memory{false};
  group.run(static_cast<int>(parts), [&](int k) {
    try {
      split_part(static_cast<std::size_t>(k));
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
  });
  if (out_of_memory) throw std::bad_alloc();
  finish();
}

std::size_t PieceList::plan(const char* text, std::size_t from, std::size_t end, bool at_end,
                            std::size_t max_chars, std::size_t max_parts) {
  text_ = text;
  end_ = end;
  at_end_ = at_end;
  max_chars_ = max_chars;
  const std::size_t bytes = end > from ? end - from : 0;
  const std::size_t parts = std::clamp<std::size_t>(bytes / kMinPartBytes, 1, max_parts);
  parts_.resize(parts);
  bounds_.assign(parts + 1, end);
  bounds_[0] = from;
  for (std::size_t k = 1; k < parts; ++k) {
    bounds_[k] = std::max(bounds_[k - 1], line_start_from(text, from + bytes / parts * k, end));
  }
  stops_.assign(parts, end);
  return parts;
}

void PieceList::finish() {
  // Parts end on line starts, so only the part that runs to the end of the
  // text can stop short of its bound.
  taken_to_ = end_;
  for (std::size_t k = 0; k < parts_.size(); ++k) {
    if (stops_[k] < bounds_[k + 1]) {
      taken_to_ = stops_[k];
      break;
    }
  }
}

void PieceList::split_part(std::size_t k) {
  // Filled as a local: the parts' vectors sit side by side, and growing them
  // in place would have the threads write the same cache lines.
  std::vector<Piece> out = std::move(parts_[k]);
  out.clear();
  std::size_t pos = bounds_[k];
  const std::size_t stop = bounds_[k + 1];
  out.reserve((stop - pos) / 16 + 16);
  while (pos < stop) {
    const PieceAt r = piece_at(text_, pos, end_, at_end_, max_chars_);
    if (!r.found) break;
    out.push_back(r.piece);
    pos = r.next;
  }
  parts_[k] = std::move(out);
  stops_[k] = pos;
}

PieceList::Position PieceList::normal(Position p) const {
  while (p.part < parts_.size() && p.index >= parts_[p.part].size()) {
    p.index -= parts_[p.part].size();
    ++p.part;
  }
  return p;
}

bool PieceList::advance_across(Position& p, uint64_t n) const {
  if (at_end(p)) return n == 0;
  uint64_t left = n;
  while (p.part < parts_.size()) {
    const std::size_t room = parts_[p.part].size() - p.index;
    if (left < room) {
      p.index += static_cast<std::size_t>(left);
      return true;
    }
    left -= room;
    ++p.part;
    p.index = 0;
    while (p.part < parts_.size() && parts_[p.part].empty()) ++p.part;
    if (left == 0) return true;
  }
  return false;
}

}  // namespace stormcalc

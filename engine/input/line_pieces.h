// The pieces of lines that the reader takes from text held in memory: a line
// ends at LF, CRLF or a lone CR, and a piece is at most `max_chars`
// characters, a line end counting as one, the rest of a longer line being
// the next piece (the rule of LineSource, over a buffer). A large buffer is
// cut into pieces by several threads: after an LF, or a CR that no LF
// follows, a new piece always begins, so each thread starts at the first
// such point of its share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace stormcalc {

class WorkerGroup;

struct Piece {
  std::size_t start = 0;  // offset in the text
  uint32_t length = 0;    // characters, the line end not counted
  bool line_end = false;  // the piece ended with a line end
};

struct PieceAt {
  Piece piece;
  std::size_t next = 0;  // where the following piece begins
  bool found = false;    // false: the text ends first (more input, or none)
};

// The piece that begins at `from` in text[0, end). Before the end of the
// input (`at_end` false) a piece is found only when the text decides where
// it ends, a CR's next byte included.
PieceAt piece_at(const char* text, std::size_t from, std::size_t end, bool at_end,
                 std::size_t max_chars);

// The pieces of a stretch of text, in parts split by separate threads.
class PieceList {
 public:
  struct Position {
    std::size_t part = 0;
    std::size_t index = 0;
  };

  // Cuts text[from, end) into pieces from `from`, a piece start, up to the
  // first piece the text does not hold whole. Throws std::bad_alloc when
  // the list cannot grow.
  void split(const char* text, std::size_t from, std::size_t end, bool at_end,
             std::size_t max_chars, WorkerGroup& group);

  // The same in steps, for threads that have other work as well: plan
  // returns the number of parts (at most max_parts), split_part(k) cuts part
  // k (any order, any thread; throws std::bad_alloc) and finish, once all
  // are cut, ends the job.
  std::size_t plan(const char* text, std::size_t from, std::size_t end, bool at_end,
                   std::size_t max_chars, std::size_t max_parts);
  void split_part(std::size_t k);
  void finish();

  const char* text() const { return text_; }
  // Where the first piece not taken begins.
  std::size_t taken_to() const { return taken_to_; }
  Position begin() const { return normal({0, 0}); }
  bool at_end(Position p) const { return p.part >= parts_.size(); }
  const Piece& at(Position p) const { return parts_[p.part][p.index]; }
  // Offset of the piece at p, or taken_to() at the end.
  std::size_t offset(Position p) const { return at_end(p) ? taken_to_ : at(p).start; }
  // Moves p on by n pieces; false (p at the end) when fewer are left.
  bool advance(Position& p, uint64_t n) const {
    // Mostly within a part: plain arithmetic.
    if (p.part < parts_.size() && n < parts_[p.part].size() - p.index) {
      p.index += static_cast<std::size_t>(n);
      return true;
    }
    return advance_across(p, n);
  }

 private:
  // The first position from p that holds a piece, or the end.
  Position normal(Position p) const;
  bool advance_across(Position& p, uint64_t n) const;

  const char* text_ = nullptr;
  std::size_t end_ = 0;
  bool at_end_ = false;
  std::size_t max_chars_ = 0;
  std::vector<std::vector<Piece>> parts_;
  std::vector<std::size_t> bounds_;  // part k covers pieces starting in [bounds_[k], bounds_[k+1])
  std::vector<std::size_t> stops_;   // where part k stopped taking pieces
  std::size_t taken_to_ = 0;
};

// Reads the pieces of a PieceList one after another, as lines.
class PieceCursor {
 public:
  PieceCursor(const PieceList& list, PieceList::Position at) : list_(&list), at_(at) {}

  // The next piece's text; empty, and ended() from then on, when none is left.
  std::string_view next() {
    if (list_->at_end(at_)) {
      ended_ = true;
      last_ = std::string_view();
      return last_;
    }
    const Piece& p = list_->at(at_);
    last_ = std::string_view(list_->text() + p.start, p.length);
    list_->advance(at_, 1);
    return last_;
  }
  // The pieces ran out before one could be read.
  bool ended() const { return ended_; }
  // First character of the last piece, '\0' for an empty one.
  char first_char() const { return last_.empty() ? '\0' : last_[0]; }
  // Skips n pieces; false when fewer are left.
  bool skip(uint64_t n) { return list_->advance(at_, n); }
  PieceList::Position position() const { return at_; }

 private:
  const PieceList* list_;
  PieceList::Position at_;
  std::string_view last_;
  bool ended_ = false;
};

}  // namespace stormcalc

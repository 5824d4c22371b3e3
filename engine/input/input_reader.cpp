#include "input/input_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <latch>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "input/line_pieces.h"
#include "input/line_scan.h"
#include "input/line_source.h"
#include "input/watershed_parser.h"
#include "run/run.h"
#include "run/stop.h"
#include "run/storage.h"
#include "run/worker_group.h"

namespace stormcalc {

namespace {

// The data file is read this many bytes at a time; the cell blocks of one
// stretch are parsed, by several threads, before the next is read.
constexpr std::size_t kChunkBytes = std::size_t{4} << 20;
constexpr std::size_t kMinChunkBytes = 4096;  // the header fits whole
// Threads at most, and the file bytes that justify each one.
constexpr int kMaxThreads = 12;
constexpr long long kBytesPerThread = 256 << 10;
// A thread's share of a stretch is at least this many cells.
constexpr int kMinCellsPerWorker = 64;

constexpr std::string_view kReadingProgress =
    " ... Reading in Cell Information                     <TORVA 5.00>\r";

// Reads one line of the data file, noting whether the file had one to give.
class DataLines {
 public:
  explicit DataLines(std::FILE* data) : source_(data) {}

  std::string_view next(std::size_t max_chars = kDataLineChars) {
    ended_ = !source_.next(max_chars) || ended_;
    return ended_ ? std::string_view() : source_.line();
  }

 private:
  LineSource source_;
  bool ended_ = false;
};

// A stretch of the data file's text: fresh bytes of the file, and before
// them what the previous stretch carries over (the blocks it did not hold
// whole), put there once that is known.
class InputText {
 public:
  // Reads up to `more` bytes of the file, unless it has ended, after `room`
  // bytes kept free for the carried text.
  void read_fresh(std::FILE* file, std::size_t room, std::size_t more, bool& file_ended) {
    if (room + more > capacity_) {
      buffer_.reset();
      buffer_ = std::make_unique_for_overwrite<char[]>(room + more);
      capacity_ = room + more;
    }
    begin_ = end_ = room;
    read_onto_end(file, more, file_ended);
  }

  // Puts `carried` bytes before the fresh ones.
  void put_carry(const char* carry, std::size_t carried) {
    if (carried <= begin_) {
      begin_ -= carried;
      if (carried > 0) std::memcpy(buffer_.get() + begin_, carry, carried);
      return;
    }
    const std::size_t fresh = end_ - begin_;
    auto whole = std::make_unique_for_overwrite<char[]>(carried + fresh);
    std::memcpy(whole.get(), carry, carried);
    if (fresh > 0) std::memcpy(whole.get() + carried, buffer_.get() + begin_, fresh);
    buffer_ = std::move(whole);
    capacity_ = carried + fresh;
    begin_ = 0;
    end_ = capacity_;
  }

  // Reads up to `more` further bytes of the file onto the end.
  void read_onto_end(std::FILE* file, std::size_t more, bool& file_ended) {
    if (!file_ended) {
      if (end_ + more > capacity_) {
        auto bigger = std::make_unique_for_overwrite<char[]>(size() + more);
        if (size() > 0) std::memcpy(bigger.get(), data(), size());
        buffer_ = std::move(bigger);
        end_ = size();
        begin_ = 0;
        capacity_ = end_ + more;
      }
      const std::size_t got = std::fread(buffer_.get() + end_, 1, more, file);
      end_ += got;
      file_ended = got < more;
    }
    at_end_ = file_ended;
  }

  const char* data() const { return buffer_.get() + begin_; }
  std::size_t size() const { return end_ - begin_; }
  // The file ended with this text.
  bool at_end() const { return at_end_; }

 private:
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
};

// Size of the file from the current position on, -1 when unknown (a pipe).
long long remaining_bytes(std::FILE* data) {
  long here = std::ftell(data);
  if (here < 0 || std::fseek(data, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(data);
  std::fseek(data, here, SEEK_SET);
  return end < 0 ? -1 : static_cast<long long>(end - here);
}

// What one thread met while reading its share of a stretch's cells.
struct ShareOutcome {
  std::string console;                     // the progress lines of the cells it read
  std::vector<PesticideLines> pesticides;  // in file order
  int failed_cell = 0;                     // the cell where reading stopped, 0 for none
  int memory_code = kNoFailure;            // its out-of-memory code; else its block ended early
};

// Reads cells first .. last - 1, whose blocks begin at `start`, up to the
// first whose reading fails.
void read_cells_of_share(Run& run, const PieceList& pieces, PieceList::Position start, int first,
                         int last, ShareOutcome& outcome) {
  PieceCursor lines(pieces, start);
  int i = first;
  try {
    outcome.console.reserve(static_cast<std::size_t>(last - first) *
                            (kReadingProgress.size() + 12));
    for (; i < last; ++i) {
      char line[Trace::kProgressLineChars];
      outcome.console.append(line, Trace::progress_line(line, "  ", i, kReadingProgress));
      int failure = kNoFailure;
      if (!read_cell(run, lines, i, run.cells[static_cast<std::size_t>(i)], outcome.pesticides,
                     failure) ||
          lines.ended()) {
        outcome.failed_cell = i;
        outcome.memory_code = failure;
        return;
      }
    }
  } catch (const std::bad_alloc&) {
    outcome.failed_cell = i;
    outcome.memory_code = kMemCellTable;
  }
}

// The same for one thread's share, into its slot of the outcomes.
void read_share(Run& run, const PieceList& pieces, PieceList::Position start, int first, int last,
                ShareOutcome& outcome_slot) {
  // Filled as a local: the threads' outcomes sit side by side, and writing
  // them in place would have the threads write the same cache lines.
  ShareOutcome outcome = std::move(outcome_slot);
  outcome.console.clear();
  outcome.pesticides.clear();
  outcome.failed_cell = 0;
  outcome.memory_code = kNoFailure;
  read_cells_of_share(run, pieces, start, first, last, outcome);
  outcome_slot = std::move(outcome);
}

// A stretch of text and the cell blocks it holds whole.
struct Stretch {
  InputText text;
  PieceList pieces;
  int first_cell = 0;
  // The first pieces of its blocks; at the end of the file that of the
  // block the file ends in as well.
  std::vector<PieceList::Position> starts;
  PieceList::Position after;  // the piece after its last whole block
  bool ends_short = false;    // the file ends inside its last block

  int count() const { return static_cast<int>(starts.size()); }
  // Cells after its blocks are to be read from the next stretch.
  bool more_cells(const Run& run) const {
    return !ends_short && first_cell + count() <= run.num_cells;
  }
};

// Finds where the blocks of cells first_cell.. begin in the stretch.
void find_blocks(const Run& run, Stretch& s, int first_cell) {
  s.first_cell = first_cell;
  s.starts.clear();
  s.ends_short = false;
  PieceCursor walk(s.pieces, s.pieces.begin());
  s.after = walk.position();
  for (int i = first_cell; i <= run.num_cells; ++i) {
    const PieceList::Position start = walk.position();
    if (!skip_block(walk)) {
      // At the end of the file the block is read as far as it goes.
      if (s.text.at_end()) {
        s.starts.push_back(start);
        s.ends_short = true;
      }
      return;
    }
    s.starts.push_back(start);
    s.after = walk.position();
  }
}

// Room before a stretch's fresh text for what the previous one carries over:
// mostly less than a block.
constexpr std::size_t kCarryRoom = std::size_t{64} << 10;

// Puts what `s` leaves after its whole blocks before the fresh text of
// `next`; when not one block of `s` was whole, `next` then holds twice as
// much.
void carry_into(const Stretch& s, Stretch& next, std::FILE* file, bool& file_ended) {
  const std::size_t keep = s.pieces.offset(s.after);
  const std::size_t carried = s.text.size() - keep;
  next.text.put_carry(s.text.data() + keep, carried);
  if (s.count() == 0) next.text.read_onto_end(file, carried, file_ended);
}

// The watershed-wide pesticide values of the shares up to `last_share`, as
// reading their lines in file order would give them.
void take_pesticide(Run& run, const std::vector<ShareOutcome>& outcomes, int last_share) {
  PesticideTaker taker(run);
  bool more = true;
  for (int k = last_share; k >= 0 && more; --k) {
    const std::vector<PesticideLines>& notes = outcomes[static_cast<std::size_t>(k)].pesticides;
    for (auto note = notes.rbegin(); note != notes.rend() && more; ++note)
      more = taker.offer(*note);
  }
  taker.put(run);
}

// Writes the progress lines of a read stretch and takes its pesticide lines
// up to a failed cell, where the run stops.
void finish_stretch(Run& run, const Stretch& s, const std::vector<ShareOutcome>& outcomes,
                    int shares) {
  int last = shares - 1;
  for (int k = 0; k < shares; ++k) {
    const ShareOutcome& o = outcomes[static_cast<std::size_t>(k)];
    std::fwrite(o.console.data(), 1, o.console.size(), run.trace.out);
    if (o.failed_cell != 0) {
      last = k;
      break;
    }
  }
  take_pesticide(run, outcomes, last);
  if (last < 0) return;
  const ShareOutcome& o = outcomes[static_cast<std::size_t>(last)];
  if (o.failed_cell == 0) return;
  // Later shares were read ahead of the failure; their records go back to
  // how they were made.
  const int i = o.failed_cell;
  for (int j = i + 1; j < s.first_cell + s.count(); ++j) {
    run.cells[static_cast<std::size_t>(j)] = COLLUMN_INFO();
  }
  if (o.memory_code != kNoFailure) stop_out_of_memory(run, o.memory_code, i);
  stop_with_message(run,
                    format_text("\nError: Data file [%s] ends before the block of cell "
                                "%d of %d is complete (cell number %d); the file "
                                "is incomplete\n",
                                run.names.data.c_str(), i, run.num_cells, run.cell(i).col_number));
}

// Reads every cell block, a stretch of the file at a time, in steps that
// overlap: the threads cut stretch k + 1 into line pieces; then they read the
// cells of stretch k into their records while this thread finds where the
// blocks of stretch k + 1 begin (the counts on a block's third line and the
// first characters of its entries decide its length), and one more thread
// reads stretch k + 2 from the file. The console and the first failure come
// out in file order.
void read_cells(Run& run, InputText& first_text, std::size_t from, std::FILE* file, bool file_ended,
                int threads, std::size_t chunk_bytes) {
  // This thread finds blocks, one reads the file and the others read cells;
  // a file that fits one stretch leaves the first two nothing to do.
  WorkerGroup group(first_text.at_end() ? threads : threads + 2);
  const int readers = std::max(group.size() - 2, 1);
  const int file_task = readers + 1;  // reads the file on meanwhile
  std::vector<ShareOutcome> outcomes(static_cast<std::size_t>(readers));
  Stretch stretches[3];
  std::swap(stretches[0].text, first_text);
  stretches[0].pieces.split(stretches[0].text.data(), from, stretches[0].text.size(),
                            stretches[0].text.at_end(), kDataLineChars, group);
  find_blocks(run, stretches[0], 1);
  if (stretches[0].more_cells(run)) {
    stretches[1].text.read_fresh(file, kCarryRoom, chunk_bytes, file_ended);
    carry_into(stretches[0], stretches[1], file, file_ended);
  }

  for (int k = 0;; ++k) {
    Stretch& s = stretches[k % 3];
    Stretch& next = stretches[(k + 1) % 3];
    Stretch& later = stretches[(k + 2) % 3];
    const bool has_next = s.more_cells(run);
    const std::size_t parts =
        has_next ? next.pieces.plan(next.text.data(), 0, next.text.size(), next.text.at_end(),
                                    kDataLineChars, static_cast<std::size_t>(readers))
                 : 0;
    const int count = s.count();
    const int shares = count == 0 ? 0 : std::clamp(count / kMinCellsPerWorker, 1, readers);
    std::latch cut(static_cast<std::ptrdiff_t>(parts));
    std::latch fresh(has_next ? 1 : 0);
    std::atomic<bool> out_of_memory{false};
    const auto step = [&](int task) {
      if (task == file_task) {
        if (!has_next) return;
        try {
          later.text.read_fresh(file, kCarryRoom, chunk_bytes, file_ended);
        } catch (const std::bad_alloc&) {
          out_of_memory = true;
        }
        fresh.count_down();
        return;
      }
      if (task == 0) {
        if (!has_next) return;
        try {
          cut.wait();
          if (out_of_memory) return;
          next.pieces.finish();
          find_blocks(run, next, s.first_cell + count);
          fresh.wait();
          if (!out_of_memory && next.more_cells(run)) carry_into(next, later, file, file_ended);
        } catch (const std::bad_alloc&) {
          out_of_memory = true;
        }
        // The other tasks still use `next` and `later`.
        cut.wait();
        fresh.wait();
        return;
      }
      const int share = task - 1;
      if (static_cast<std::size_t>(share) < parts) {
        try {
          next.pieces.split_part(static_cast<std::size_t>(share));
        } catch (const std::bad_alloc&) {
          out_of_memory = true;
        }
        cut.count_down();
      }
      if (share < shares) {
        const int a = static_cast<int>(static_cast<long long>(count) * share / shares);
        const int b = static_cast<int>(static_cast<long long>(count) * (share + 1) / shares);
        read_share(run, s.pieces, s.starts[static_cast<std::size_t>(a)], s.first_cell + a,
                   s.first_cell + b, outcomes[static_cast<std::size_t>(share)]);
      }
    };
    // With too few threads the steps run in turn from the file task down,
    // each before the one that needs it.
    group.run(file_task + 1, step);
    finish_stretch(run, s, outcomes, shares);
    if (out_of_memory) throw std::bad_alloc();
    if (!has_next) return;
  }
}

}  // namespace

int32_t preview_cell_count(std::FILE* data) {
  DataLines lines(data);
  for (int k = 0; k < 4; ++k) lines.next(k < 2 ? kDataLineChars : kFreeTextChars);
  float area = 0;
  int32_t unused = 0;
  int32_t cells = 0;
  LineScan(lines.next()).real(area).whole(unused).whole(cells);
  return cells;
}

void read_control_line(Run& run, std::FILE* data) {
  DataLines lines(data);
  lines.next();
  read_control(run, lines.next());
}

void read_watershed(Run& run, std::FILE* data, const ReadOptions& options) {
  // The progress lines of the stretches go to the console stream directly,
  // after whatever the Trace still holds.
  run.trace.flush();
  const long long file_bytes = remaining_bytes(data);
  const std::size_t chunk_bytes =
      std::max(options.chunk_bytes > 0 ? options.chunk_bytes : kChunkBytes, kMinChunkBytes);
  int threads = options.threads;
  if (threads <= 0) {
    threads = default_thread_count(kMaxThreads);
    if (file_bytes >= 0)
      threads = static_cast<int>(std::min<long long>(threads, 1 + file_bytes / kBytesPerThread));
  }
  InputText text;
  bool file_ended = false;
  try {
    text.read_fresh(data, 0, chunk_bytes, file_ended);
  } catch (const std::bad_alloc&) {
    stop_out_of_memory(run, kMemCellTable, 0);
  }
  HeaderLines header(text.data(), text.size());
  read_header(run, header);
  check_header(run, file_bytes);

  if (run.trace.a(1)) {
    for (int k = 1; k < kTableColumns; ++k) {
      run.verification.water[static_cast<std::size_t>(k)].total_cell_area =
          run.watershed.base_cell_area;
    }
  }

  create_cell_records(run, run.num_cells);
  try {
    read_cells(run, text, header.position(), data, file_ended, threads, chunk_bytes);
  } catch (const std::bad_alloc&) {
    // Only holding a very long block can exhaust the memory here.
    stop_out_of_memory(run, kMemCellTable, 0);
  }
  std::rewind(data);
}

}  // namespace stormcalc

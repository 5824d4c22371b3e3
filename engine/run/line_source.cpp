/*
 * Cuts a byte stream into line pieces, handing each back as a view into the chunk buffer when it
 * fits there and as a gathered copy when it crosses a refill. Refills come from a plain fread or
 * from a reader thread, which passes buffers to and fro with the parser through a full queue and
 * an empty list under one mutex. A chunk of length 0 travels the same queue as the mark of the
 * end.
 */
#include "run/line_source.h"

#include <algorithm>
#include <cstring>

namespace stormcalc {

namespace {

// First LF or CR in [first, last), or last.
const char* find_line_end(const char* first, const char* last) {
  // The CR search stops at the first LF, so in "ab\ncd\r" the result is index 2 and the later CR
  // is not looked at.
  const void* lf = std::memchr(first, '\n', static_cast<std::size_t>(last - first));
  const char* stop = lf != nullptr ? static_cast<const char*>(lf) : last;
  const void* cr = std::memchr(first, '\r', static_cast<std::size_t>(stop - first));
  return cr != nullptr ? static_cast<const char*>(cr) : stop;
}

}  // namespace

ReadAhead::ReadAhead(std::FILE* file, std::size_t chunk_bytes)
    : file_(file), chunk_bytes_(chunk_bytes < 1 ? 1 : chunk_bytes) {
  for (std::size_t k = 0; k < kChunksAhead; ++k) empty_.emplace_back(chunk_bytes_);
  reader_ = std::thread([this] { read_chunks(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

void ReadAhead::read_chunks() {
  for (;;) {
    std::vector<char> chunk;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || !empty_.empty(); });
      if (stopping_) return;
      chunk = std::move(empty_.back());
      empty_.pop_back();
    }
    chunk.resize(chunk_bytes_);
    // Read without the lock, so that the parser can take finished chunks while this one is still
    // loading.
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      full_.emplace_back(std::move(chunk), got);
    }
    changed_.notify_all();
    if (got == 0) return;
  }
}

std::size_t ReadAhead::next(std::vector<char>& chunk) {
  // The thread has ended after its empty chunk, so waiting again would never return.
  if (at_end_) return 0;
  std::unique_lock<std::mutex> lock(mutex_);
  // The first call brings an empty vector, which is not put into circulation.
  if (!chunk.empty()) empty_.push_back(std::move(chunk));
  changed_.notify_all();
  changed_.wait(lock, [this] { return !full_.empty(); });
  std::size_t got = full_.front().second;
  chunk = std::move(full_.front().first);
  full_.pop_front();
  at_end_ = got == 0;
  return got;
}

LineSource::LineSource(std::FILE* file, bool read_ahead, std::size_t chunk_bytes)
    : file_(file),
      ahead_(read_ahead ? std::make_unique<ReadAhead>(file, chunk_bytes) : nullptr),
      buffer_(read_ahead ? 0 : kBufferSize) {}

bool LineSource::fill() {
  if (pos_ < end_) return true;
  end_ = ahead_ ? ahead_->next(buffer_) : std::fread(buffer_.data(), 1, buffer_.size(), file_);
  pos_ = 0;
  return end_ > 0;
}

bool LineSource::next(std::size_t max_chars) {
  line_.clear();
  view_ = std::string_view();
  had_line_end_ = false;
  if (pending_cr_) {
    // A CR followed by LF is one line end.
    pending_cr_ = false;
    if (fill() && buffer_[pos_] == '\n') ++pos_;
  }
  if (!fill()) return false;
  ++lines_read_;

  // Usually the whole piece is in the buffer and is returned in place.
  const char* first = buffer_.data() + pos_;
  const std::size_t limit = std::min(max_chars, end_ - pos_);
  const char* last = first + limit;
  const char* p = find_line_end(first, last);
  const std::size_t length = static_cast<std::size_t>(p - first);
  // A full piece returns without looking further: "abc\n" read with max_chars 3 gives "abc" with
  // no line end, then an empty piece with one.
  if (p < last || limit == max_chars) {
    view_ = std::string_view(first, length);
    pos_ += length;
    if (p < last) {
      had_line_end_ = true;
      pending_cr_ = *p == '\r';
      ++pos_;
    }
    return true;
  }

  // The piece runs past the buffered text: gather it across refills.
  line_.assign(first, length);
  // The text is copied out first because the next fill() replaces the buffer.
  pos_ = end_;
  while (line_.size() < max_chars && fill()) {
    const char* from = buffer_.data() + pos_;
    const char* to = from + std::min(max_chars - line_.size(), end_ - pos_);
    const char* q = find_line_end(from, to);
    line_.append(from, q);
    pos_ += static_cast<std::size_t>(q - from);
    if (q < to) {
      had_line_end_ = true;
      pending_cr_ = *q == '\r';
      ++pos_;
      break;
    }
  }
  view_ = line_;
  return true;
}

}  // namespace stormcalc

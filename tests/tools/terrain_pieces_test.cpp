// Output made on several threads and written in order: the same bytes for
// any number of threads, and a failure on any side stops the work cleanly.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "ordered_pieces.h"

namespace {

// Piece k: a run of its own length and letters, so that pieces of very
// different sizes finish out of order on the threads.
void make_piece(size_t k, terrain::PieceBuffer& b) {
  const size_t n = (k * 7919) % 3001;
  char* p = b.room(n + 1);
  for (size_t j = 0; j < n; ++j) p[j] = static_cast<char>('a' + (k + j) % 26);
  p[n] = '\n';
  b.commit(n + 1);
}

std::string made_with(unsigned threads, size_t pieces) {
  std::string out;
  terrain::make_in_order<terrain::PieceBuffer>(
      pieces, threads, make_piece,
      [&](const terrain::PieceBuffer& b) { out.append(b.data(), b.size()); });
  return out;
}

}  // namespace

TEST(OrderedPieces, TheBytesAreThoseOfOneThreadForAnyNumber) {
  const std::string one = made_with(1, 500);
  for (unsigned threads : {2u, 3u, 8u, 64u}) EXPECT_EQ(made_with(threads, 500), one) << threads;
  EXPECT_EQ(made_with(8, 0), "");
  EXPECT_EQ(made_with(8, 1), made_with(1, 1));
}

TEST(OrderedPieces, AFailureStopsTheWorkAndReachesTheCaller) {
  for (unsigned threads : {1u, 8u}) {
    SCOPED_TRACE(threads);
    size_t put = 0;
    EXPECT_THROW(terrain::make_in_order<terrain::PieceBuffer>(
                     1000, threads,
                     [](size_t k, terrain::PieceBuffer& b) {
                       if (k == 37) throw std::runtime_error("piece 37");
                       make_piece(k, b);
                     },
                     [&](const terrain::PieceBuffer&) { ++put; }),
                 std::runtime_error);
    EXPECT_LE(put, 37u) << "no piece after the failed one";

    put = 0;
    EXPECT_THROW(
        terrain::make_in_order<terrain::PieceBuffer>(1000, threads, make_piece,
                                                     [&](const terrain::PieceBuffer&) {
                                                       if (++put == 10)
                                                         throw std::runtime_error("disk full");
                                                     }),
        std::runtime_error);
    EXPECT_EQ(put, 10u);
  }
}

TEST(OrderedPieces, EachPieceIsWorkedOnce) {
  std::vector<std::atomic<int>> seen(777);
  terrain::for_each_piece(seen.size(), 8, [&](size_t k) { ++seen[k]; });
  for (size_t k = 0; k < seen.size(); ++k) ASSERT_EQ(seen[k].load(), 1) << k;
}

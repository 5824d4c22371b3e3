// The buffered text of the output files gives printf's characters for every
// conversion the results use, and for anything else through printf itself.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "output/text_buffer.h"

namespace stormcalc {
namespace {

// The expected text comes from the C library at run time instead of being typed in. snprintf cuts
// off what does not fit; the longest text asked for here, -1e300 through "%.40f", has 343
// characters, so 512 are enough.
std::string by_printf(const char* format, double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// A separate overload keeps an int an int on its way through the variable arguments; a double
// handed to "%d" would be undefined behaviour.
std::string by_printf(const char* format, int value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// A value through a format fixed at build time.
template <text_format::Text F, typename Value>
std::string built(Value value) {
  // With no stream to write to, the characters stay in the buffer for pending() to show. The
  // returned string is a copy, made before text is destroyed.
  TextBuffer text(nullptr);
  text.write<F>(value);
  return std::string(text.pending());
}

// Each format as printf reads it and the same built in.
struct RealFormat {
  const char* format;
  // Points to built<> for the same format. Nothing compares the two literals of an entry, so a
  // change to one must be made to the other as well.
  std::string (*fixed)(double);
};
struct WholeFormat {
  const char* format;
  std::string (*fixed)(int);
};

TEST(TextBuffer, RealsAsPrintfWritesThem) {
  const RealFormat formats[] = {
      {"%.2f", built<"%.2f", double>},   {"%4.2f", built<"%4.2f", double>},
      {"%5.2f", built<"%5.2f", double>}, {"%6.2f", built<"%6.2f", double>},
      {"%7.2f", built<"%7.2f", double>}, {"%5.1f", built<"%5.1f", double>},
      {"%.1f", built<"%.1f", double>},   {"%.3f", built<"%.3f", double>},
      {"%f", built<"%f", double>},       {"%12.0f", built<"%12.0f", double>},
      {"%.40f", built<"%.40f", double>}};
  // Exact ties stand beside values that only look like ties. 0.125 and 0.375 are exact in binary,
  // so at two decimals they round to the even digit, 0.12 and 0.38. The double for 0.015 lies just
  // below it and gives 0.01, while the one for 0.005 lies just above and gives 0.01 too. -0.004
  // has to keep its sign, as -0.00.
  const double values[] = {0.0,
                           -0.0,
                           0.005,
                           0.015,
                           0.125,
                           0.375,
                           2.5,
                           -2.5,
                           1.0 / 3,
                           -0.004,
                           99.995,
                           123456.789,
                           1e-9,
                           1e20,
                           -1e300,
                           static_cast<double>(0.013f),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::nan("")};
  for (const RealFormat& f : formats) {
    for (double value : values) {
      TextBuffer text(nullptr);
      text.print(f.format, value);
      EXPECT_EQ(text.pending(), by_printf(f.format, value)) << f.format << " of " << value;
      EXPECT_EQ(f.fixed(value), by_printf(f.format, value))
          << "built " << f.format << " of " << value;
    }
  }
}

// Single-precision values of every magnitude the results print, and exact
// halves and their neighbours, where rounding the scaled value could differ
// from rounding the exact one.
TEST(TextBuffer, RandomRealsAndNearHalvesAsPrintfWritesThem) {
  const RealFormat formats[] = {{"%.0f", built<"%.0f", double>}, {"%.1f", built<"%.1f", double>},
                                {"%.2f", built<"%.2f", double>}, {"%5.2f", built<"%5.2f", double>},
                                {"%.3f", built<"%.3f", double>}, {"%f", built<"%f", double>}};
  // The fixed seed makes the engine give the same sequence on each run, so a failure can be
  // repeated.
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> exponent(-8.0, 16.0);
  int mismatches = 0;
  // The limit is tested between values, not between formats, so one bad value can still report up
  // to six mismatches.
  for (int i = 0; i < 60000 && mismatches < 5; ++i) {
    // Drawing the exponent evenly gives small and large magnitudes equal shares, from 1e-8 to
    // 1e16.
    double value = static_cast<float>(std::pow(10.0, exponent(random)));
    if (i % 3 == 0) {
      // k + 0.5 at some decimal place, and the doubles either side of it.
      const double half = (static_cast<double>(random() % 100000) + 0.5) /
                          std::pow(10.0, static_cast<double>(random() % 4));
      // The step is -1, 0 or 1, and its sign picks the infinity that nextafter moves towards. For
      // example 12345.5 / 100 gives the double nearest 123.455, or the one just below or above it.
      const int step = static_cast<int>(random() % 3) - 1;
      value = step == 0 ? half : std::nextafter(half, step * HUGE_VAL);
    }
    // Since 2 and 3 have no common factor, near-halves and plain values both come with either
    // sign: i = 0 is a positive half, i = 3 a negative one.
    if (i % 2 == 1) value = -value;
    for (const RealFormat& f : formats) {
      TextBuffer text(nullptr);
      text.print(f.format, value);
      const std::string expected = by_printf(f.format, value);
      if (text.pending() != expected || f.fixed(value) != expected) {
        ++mismatches;
        ADD_FAILURE() << f.format << " of " << std::hexfloat << value << ": " << text.pending()
                      << ", built " << f.fixed(value) << " against printf's " << expected;
      }
    }
  }
}

// A precision on a whole number is a minimum count of digits, apart from sign and width: 7 through
// "%5.3d" is "  007", and 0 through "%.0d" has no characters at all. INT_MIN is listed because its
// magnitude does not fit in an int.
TEST(TextBuffer, WholeNumbersAsPrintfWritesThem) {
  const WholeFormat formats[] = {{"%d", built<"%d", int>},     {"%2d", built<"%2d", int>},
                                 {"%3d", built<"%3d", int>},   {"%4d", built<"%4d", int>},
                                 {"%.3d", built<"%.3d", int>}, {"%5.3d", built<"%5.3d", int>},
                                 {"%.0d", built<"%.0d", int>}, {"%40.30d", built<"%40.30d", int>}};
  const int values[] = {0, 7, -7, 12, 999, 1000, -1000, 123456, INT_MAX, INT_MIN};
  for (const WholeFormat& f : formats) {
    for (int value : values) {
      TextBuffer text(nullptr);
      text.print(f.format, value);
      EXPECT_EQ(text.pending(), by_printf(f.format, value)) << f.format << " of " << value;
      EXPECT_EQ(f.fixed(value), by_printf(f.format, value))
          << "built " << f.format << " of " << value;
    }
  }
}

TEST(TextBuffer, WholeLinesAndOtherConversions) {
  TextBuffer text(nullptr);
  text.print("%d %.3d %.2f      %5.2f %s|%8s|\n", 3, 40, 1.5, -0.25, "word", "right");
  text.print("100%% %x %-5d|%+.1f %05.1f\n", 255, 3, 2.25, 1.5);  // printf's own path
  text.print("no conversions\n");
  // Built in: a float is converted as printf converts its promoted double.
  const char name[] = "field";
  // "%4.1f" pads "0.3" to four characters; that blank is the one ending the literal before
  // by_printf below.
  text.write<"%d %.3d %.2f      %5.2f %s|%8s|%4.1f\n">(3, 40, 1.5, -0.25, name, "right", 0.35f);
  text.write<"no conversions\n">();
  EXPECT_EQ(text.pending(),
            "3 040 1.50      -0.25 word|   right|\n"
            "100% ff 3    |+2.2 001.5\n"
            "no conversions\n"
            "3 040 1.50      -0.25 field|   right| " +
                by_printf("%.1f", static_cast<double>(0.35f)) +
                "\n"
                "no conversions\n");
}

TEST(TextBuffer, WritesWhenFlushedAndAtTheEnd) {
  std::FILE* file = std::tmpfile();
  {
    TextBuffer text(file);
    text.print("%d\n", 1);
    // The two bytes of "1\n" are still held by the TextBuffer; ftell would count them had they
    // reached the stream, even if stdio had not yet written them out.
    EXPECT_EQ(std::ftell(file), 0);
    text.flush();
    EXPECT_EQ(std::ftell(file), 2);
    // More than the buffer holds goes out on its own.
    for (int i = 0; i < 20000; ++i) text.print("%7.2f\n", i * 0.5);
    EXPECT_GT(std::ftell(file), 2);
    text.print("end\n");
  }
  // Measured after the inner block, because the destructor of text writes the "end\n" still
  // pending.
  const long size = std::ftell(file);
  std::string all(static_cast<std::size_t>(size), '\0');
  std::rewind(file);
  ASSERT_EQ(std::fread(all.data(), 1, all.size(), file), all.size());
  std::fclose(file);
  EXPECT_EQ(all.substr(0, 10), "1\n   0.00\n");
  EXPECT_EQ(all.substr(all.size() - 13), "\n9999.50\nend\n");
  // The first line has 2 bytes, each of the 20000 numbers 7 plus a newline, and "end\n" 4: 160006
  // in all.
  EXPECT_EQ(static_cast<long>(all.size()), 2 + 20000 * 8 + 4);
}

// Many full buffers go out one after another; the file must hold
// every line once, in order, and a buffer with no stream keeps all of it.
TEST(TextBuffer, ManyBuffersReachTheFileInOrder) {
  std::string expected;
  char line[64];
  for (int i = 0; i < 100000; ++i) {
    std::snprintf(line, sizeof line, "%d %7.2f %s\n", i, i * 0.25, i % 2 ? "odd" : "even");
    expected += line;
  }
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // Declared outside the inner block so that its text is still there to compare after the file has
  // been written and closed.
  TextBuffer unwritten(nullptr);
  {
    TextBuffer text(file);
    for (int i = 0; i < 100000; ++i) {
      text.print("%d %7.2f %s\n", i, i * 0.25, i % 2 ? "odd" : "even");
      unwritten.print("%d %7.2f %s\n", i, i * 0.25, i % 2 ? "odd" : "even");
    }
  }
  // The extra byte lets a file that is too long show itself: fread then returns more than the
  // expected size and the comparison fails.
  std::string all(expected.size() + 1, '\0');
  std::rewind(file);
  all.resize(std::fread(all.data(), 1, all.size(), file));
  std::fclose(file);
  EXPECT_TRUE(all == expected) << all.size() << " bytes written, " << expected.size() << " printed";
  EXPECT_TRUE(unwritten.pending() == expected);
}

}  // namespace
}  // namespace stormcalc

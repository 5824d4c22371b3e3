/*
 * Pins down the zoom arithmetic: which typed factors are accepted, how rasters map to pixels,
 * which factor fits a window, and how zooming steps up and down. Enlargements are whole numbers
 * and reductions are one over a power of two, down to 1/256.
 */
#include "raster/magnification.h"

#include <gtest/gtest.h>

#include <optional>

namespace rillview {
namespace {

// "2/4" is refused although it equals 0.5, because a typed fraction must have 1 on top. Exact
// comparison works since powers of two have exact doubles.
TEST(Magnification, TypedFactors) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<double> factor;
  };
  const Case cases[] = {
      {"whole", "3", 3},
      {"rounded", "2.6", 3},
      {"blanks", " 2 ", 2},
      {"half", "0.5", 0.5},
      {"quarter", "0.25", 0.25},
      {"fraction", "1/8", 0.125},
      {"one over one", "1/1", 1},
      {"smallest", "1/256", 1.0 / 256},
      {"zero", "0", std::nullopt},
      {"negative", "-1", std::nullopt},
      {"not a power of two", "0.3", std::nullopt},
      {"third", "1/3", std::nullopt},
      {"too small", "1/512", std::nullopt},
      {"nan", "nan", std::nullopt},
      {"text", "abc", std::nullopt},
      {"empty", "", std::nullopt},
      {"two over four", "2/4", std::nullopt},
      {"too large", "40000", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_magnification(c.text), c.factor);
  }
}

TEST(Magnification, PixelsOfRastersFitAndSteps) {
  // At 1/4 rasters 1..4 share pixel 1 and raster 5 starts pixel 2; at 3 raster 2 starts pixel 4.
  EXPECT_EQ(raster_pixel(4, 0.25), 1);
  EXPECT_EQ(raster_pixel(5, 0.25), 2);
  EXPECT_EQ(raster_pixel(2, 3), 4);
  EXPECT_EQ(rasters_extent(2000, 0.25), 500);
  // A partly filled pixel counts as a whole one: 2001 / 4 = 500.25 takes 501 pixels.
  EXPECT_EQ(rasters_extent(2001, 0.25), 501);
  EXPECT_EQ(rasters_extent(7, 3), 21);

  // Both directions must fit: 4000 / 8 = 500 fills the height exactly, while 1/4 would need 1000.
  EXPECT_EQ(fit_magnification(4000, 4000, 580, 500), 0.125);
  EXPECT_EQ(fit_magnification(100, 80, 521, 340), 4);
  EXPECT_EQ(fit_magnification(600, 100, 580, 500), 0.5);

  EXPECT_EQ(magnification_step(1, true), 2);
  EXPECT_EQ(magnification_step(1, false), 0.5);
  EXPECT_EQ(magnification_step(0.25, true), 0.5);
  EXPECT_EQ(magnification_step(3, true), 4);
  EXPECT_EQ(magnification_step(3, false), 2);
  // At the smallest factor a step down stays where it is.
  EXPECT_EQ(magnification_step(1.0 / 256, false), 1.0 / 256);
  EXPECT_EQ(magnification_text(0.25), "1/4");
  EXPECT_EQ(magnification_text(20), "20");
}

// 521 / 100 gives 5, although 80 rows at 5 need 400 of only 340 pixels; fit_magnification gives 4
// for the same sizes. A raster wider than the window, or one with no columns, still gets 1, never
// a fraction or zero.
TEST(Magnification, Suggested) {
  // The suggestion for a raster of 100 x 80 on 521 x 340 pixels is 5; a wide raster gets 1.
  EXPECT_EQ(suggestedMagnification(100, 80, 521, 340), 5);
  EXPECT_EQ(suggestedMagnification(700, 80, 521, 340), 1);
  EXPECT_EQ(suggestedMagnification(0, 80, 521, 340), 1);
}

}  // namespace
}  // namespace rillview

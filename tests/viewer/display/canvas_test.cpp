/*
 * Draws on small canvases and reads single pixels back to pin down which ones each drawing call
 * touches. Drawing lands either in the stored picture or in a transient layer shown over it,
 * depending on the persistent flag at the time of the call. Other cases send the picture through a
 * BMP file and back, and check that refused loads, saves and resizes leave the earlier state in
 * place. The steps within a test build on one another, so their order matters.
 */
#include "display/canvas.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "gui_test_app.h"

namespace rillview {
namespace {

TEST(Canvas, PersistentDrawingIsStoredTransientDrawingIsCleared) {
  Canvas pic(QSize(20, 10), Qt::black);
  pic.box(2, 3, 4, 5, Qt::red);  // covers both corner pixels
  EXPECT_EQ(pic.storedImage().pixelColor(2, 3), QColor(Qt::red));
  EXPECT_EQ(pic.storedImage().pixelColor(4, 5), QColor(Qt::red));
  EXPECT_EQ(pic.storedImage().pixelColor(5, 5), QColor(Qt::black));

  pic.setPersistent(false);
  pic.pset(10, 1, Qt::green);
  pic.line(0, 8, 6, 8, Qt::blue);
  EXPECT_EQ(pic.pixelAt(10, 1), QColor(Qt::green));
  EXPECT_EQ(pic.shownImage().pixelColor(10, 1), QColor(Qt::green));
  EXPECT_EQ(pic.storedImage().pixelColor(10, 1), QColor(Qt::black));
  pic.clear();  // the transient layer goes, the stored picture stays
  EXPECT_EQ(pic.pixelAt(10, 1), QColor(Qt::black));
  // (3, 8) lay on the blue line, which ran from x 0 to 6 at y 8; (3, 4) below is inside the red
  // box.
  EXPECT_EQ(pic.pixelAt(3, 8), QColor(Qt::black));
  EXPECT_EQ(pic.pixelAt(3, 4), QColor(Qt::red));

  pic.setPersistent(true);
  // With persistence on again, the same call wipes the stored picture too, back to the background
  // colour.
  pic.clear();
  EXPECT_EQ(pic.pixelAt(3, 4), QColor(Qt::black));
}

TEST(Canvas, LinesCoverBothEndsAndCellsFillTheirBoxes) {
  Canvas pic(QSize(30, 30), Qt::black);
  pic.line(3, 3, 3, 20, Qt::white);
  pic.line(5, 7, 25, 7, Qt::white);
  for (auto [x, y] : {std::pair{3, 3}, {3, 20}, {3, 11}, {5, 7}, {25, 7}})
    EXPECT_EQ(pic.pixelAt(x, y), QColor(Qt::white)) << x << "," << y;
  // Each point is one pixel past an end or beside a line, so a longer or thicker line fails here.
  for (auto [x, y] : {std::pair{3, 2}, {3, 21}, {4, 4}, {4, 7}, {26, 7}})
    EXPECT_EQ(pic.pixelAt(x, y), QColor(Qt::black)) << x << "," << y;

  // Cells of 3 pixels from x = 1: the second is x 4..6; a colour of 0 leaves its cell alone; a
  // cell past the right edge is clipped.
  const QRgb row[] = {qRgb(1, 2, 3), 0, qRgb(9, 9, 9), qRgb(7, 7, 7), 0, 0, 0, 0, 0, qRgb(5, 5, 5)};
  // The tenth cell starts at x = 1 + 9 * 3 = 28 and would reach 30, but the last column is 29.
  pic.paintCells(1, 28, 3, row, 10);
  EXPECT_EQ(pic.pixelAt(1, 28), QColor(1, 2, 3));
  EXPECT_EQ(pic.pixelAt(3, 29), QColor(1, 2, 3));
  EXPECT_EQ(pic.pixelAt(4, 28), QColor(Qt::black));
  EXPECT_EQ(pic.pixelAt(7, 29), QColor(9, 9, 9));
  EXPECT_EQ(pic.pixelAt(28, 29), QColor(5, 5, 5));
  EXPECT_EQ(pic.pixelAt(0, 28), QColor(Qt::black));
}

TEST(Canvas, BitmapRoundTripAndFailedLoadsAndSavesChangeNothing) {
  QTemporaryDir dir;
  Canvas bar(QSize(256, 16), Qt::black);
  bar.setScale(1, 0, 256, 16);
  bar.pset(38, 0, Qt::blue);  // user scale: x 38 is pixel 37
  // A box includes its end pixel, so the corner stops just short of 2; an end at 2 would also fill
  // pixel 1.
  bar.box(1, 0, 1.999, 15.999, Qt::yellow);
  EXPECT_EQ(bar.pixelAt(37, 0), QColor(Qt::blue));
  EXPECT_EQ(bar.pixelAt(0, 15), QColor(Qt::yellow));
  EXPECT_NE(bar.pixelAt(1, 15), QColor(Qt::yellow));
  const QString file = dir.filePath("bar.bmp");
  ASSERT_TRUE(bar.saveBmp(file));
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.read(2), "BM");
  written.close();

  Canvas loaded(QSize(5, 5), Qt::white);
  ASSERT_TRUE(loaded.loadPicture(file, true));
  EXPECT_EQ(loaded.size(), QSize(256, 16));
  EXPECT_EQ(loaded.pixelAt(37, 0), QColor(Qt::blue));

  // A missing file, a file that is no picture: the picture stays as it was.
  QFile junk(dir.filePath("junk.bmp"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // The text begins with the BMP signature, so checking the first two bytes would not be enough to
  // reject it.
  junk.write("BM this is not a bitmap");
  junk.close();
  for (const QString& bad : {dir.filePath("none.bmp"), dir.filePath("junk.bmp")}) {
    EXPECT_FALSE(loaded.loadPicture(bad, true)) << bad.toStdString();
    EXPECT_EQ(loaded.size(), QSize(256, 16));
    EXPECT_EQ(loaded.pixelAt(37, 0), QColor(Qt::blue));
  }
  loaded.clearPicture();
  EXPECT_EQ(loaded.pixelAt(37, 0), QColor(Qt::white));

  // A save into a missing directory fails and leaves nothing; the earlier file is untouched.
  EXPECT_FALSE(loaded.saveBmp(dir.filePath("missing/bar.bmp")));
  EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
  Canvas again(QSize(1, 1));
  ASSERT_TRUE(again.loadPicture(file, true));
  EXPECT_EQ(again.pixelAt(37, 0), QColor(Qt::blue));
}

TEST(Canvas, SizesBeyondAnImageAreRefused) {
  EXPECT_TRUE(canvasFits(8192, 8192));
  EXPECT_TRUE(canvasFits(32767, 100));
  // Side and area are limited separately: 32768 x 100 is few pixels but too wide, while 20000 x
  // 20000 has acceptable sides but 400 million pixels.
  EXPECT_FALSE(canvasFits(32768, 100));
  EXPECT_FALSE(canvasFits(20000, 20000));
  EXPECT_FALSE(canvasFits(0, 10));
  Canvas pic(QSize(4, 4), Qt::red);
  EXPECT_FALSE(pic.resize(QSize(40000, 4)));
  EXPECT_EQ(pic.size(), QSize(4, 4));
  EXPECT_TRUE(pic.resize(QSize(6, 3)));
  // Column 5 did not exist at 4 x 4, so the added area takes the background colour.
  EXPECT_EQ(pic.pixelAt(5, 2), QColor(Qt::red));
}

}  // namespace
}  // namespace rillview

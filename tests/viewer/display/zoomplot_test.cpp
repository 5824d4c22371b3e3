#include "display/zoomplot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>

#include "gui_test_app.h"
#include "raster/inflows.h"

namespace rillview {
namespace {

constexpr int kSide = 7;  // rasters of 7 x 7; the close-up shows rows and columns 2..6

// Writes a binary raster of kSide x kSide whose value at (row, col) is value(row, col).
template <class F>
void writeRaster(const QString& path, int width, F value) {
  QByteArray bytes("HEAD!");
  for (int c = 1; c <= kSide; ++c)
    for (int r = 1; r <= kSide; ++r) {
      const auto v = static_cast<std::uint32_t>(value(r, c));
      for (int b = 0; b < width; ++b) bytes.append(static_cast<char>((v >> (8 * b)) & 0xff));
    }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class Zoomplot : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    state.work_dir = tmp.path().toStdString() + "/";
    state.num_rows = kSide;
    state.num_cols = kSide;
    // Row 2, column 3 drains up (2); row 1, column 4 drains down (8) into the edge cell (2, 4),
    // which drains right (6); (3, 3) holds the no-data code 0; the rest drain nowhere (5).
    writeRaster(tmp.filePath("flovec.out"), 1, [](int r, int c) {
      if (r == 2 && c == 3) return 2;
      if (r == 1 && c == 4) return 8;
      if (r == 2 && c == 4) return 6;
      if (r == 3 && c == 3) return 0;
      return 5;
    });
    writeRaster(tmp.filePath("uparea.out"), 4,
                [](int r, int c) { return r == 2 && c == 4 ? 2 : 1; });
    // -250000 below sea level is shown as Int(-2.5) = -3.
    writeRaster(tmp.filePath("relief.out"), 4,
                [](int r, int) { return r == 2 ? -250000 : 12399999; });
    writeRaster(tmp.filePath("bound.out"), 1,
                [](int r, int c) { return r == 4 && c == 4 ? 0 : 1; });
  }
  // Centre of cell (row, col) of the close-up: S = 580, L = 200, T = 20, 5 cells a side.
  static QPointF centre(int row, int col) {
    return {(col - 2) * 116 + 200 + 58.0, (row - 2) * 116 + 20 + 58.0};
  }
  bool near(const Canvas& c, QPointF p, const QColor& colour, int reach = 1) const {
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx)
        if (c.pixelAt(static_cast<int>(p.x()) + dx, static_cast<int>(p.y()) + dy) == colour)
          return true;
    return false;
  }

  QTemporaryDir tmp;
  RasterState state;
};

TEST_F(Zoomplot, InflowsListTheNeighboursThatDrainIntoACell) {
  const auto in = getinflows(state, 4, 2);  // column 4, row 2
  ASSERT_TRUE(in);
  ASSERT_EQ(in->size(), 1u);
  EXPECT_EQ((*in)[0].row, 1);
  EXPECT_EQ((*in)[0].col, 4);
  EXPECT_EQ((*in)[0].code, 8);
  // A corner cell of code 5 lists itself; neighbours outside the grid are skipped.
  const auto corner = getinflows(state, 1, 1);
  ASSERT_TRUE(corner);
  ASSERT_EQ(corner->size(), 1u);
  EXPECT_EQ((*corner)[0].code, 5);
  RasterState missing = state;
  missing.work_dir = "/nonexistent/";
  EXPECT_FALSE(getinflows(missing, 4, 2));
}

TEST_F(Zoomplot, ArrowsCirclesAndLabelsOfAFiveByFiveCloseUp) {
  Canvas canvas(QSize(900, 700), kZoomBackground);
  canvas.setForeColor(kZoomText);
  int rows = 0;
  ASSERT_TRUE(zoomplot(canvas, state, zoomLayoutFor(1024), 5, {2, 6, 2, 6}, [&] { ++rows; }));
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(centre(2, 2), QPointF(258, 78));

  // Code 2: a line straight up by one cell, and the head just below the cell's top edge.
  const QPointF up = centre(2, 3);
  EXPECT_TRUE(near(canvas, up - QPointF(0, 50), kZoomArrow, 0));
  EXPECT_TRUE(near(canvas, up - QPointF(0, 56) + QPointF(4, 4), kZoomArrow, 0));
  EXPECT_FALSE(near(canvas, up + QPointF(0, 40), kZoomArrow, 0));  // nothing below the centre
  // The neighbour above the window that drains into the edge cell (2, 4): a line to its centre
  // and a head at the midpoint; the cell's own arrow points right.
  const QPointF edge = centre(2, 4);
  EXPECT_TRUE(near(canvas, edge - QPointF(0, 50), kZoomArrow, 0));
  EXPECT_TRUE(near(canvas, edge + QPointF(100, 0), kZoomArrow, 0));
  // Outside the watershed (bound 0): green circles of radius 3, 5 and 7; elsewhere none.
  const QPointF outside = centre(4, 4);
  for (double r : {3.0, 5.0, 7.0})
    EXPECT_TRUE(near(canvas, outside + QPointF(r, 0), kZoomCircle)) << r;
  EXPECT_FALSE(near(canvas, centre(5, 5) + QPointF(7, 0), kZoomCircle));
  // The no-data code 0 drains nowhere: no line leaves its centre.
  const QPointF nodata = centre(3, 3);
  for (QPointF d : {QPointF(0, -40), QPointF(40, 0), QPointF(0, 40), QPointF(-40, 0)})
    EXPECT_FALSE(near(canvas, nodata + d, kZoomArrow)) << d.x() << "," << d.y();
  // Labels in white above the window (the first and last column numbers).
  bool text = false;
  for (int x = 200; x < 230; ++x)
    for (int y = 0; y < 20; ++y) text = text || canvas.pixelAt(x, y) == kZoomText;
  EXPECT_TRUE(text);
}

TEST_F(Zoomplot, AMissingRasterFailsTheCaller) {
  QFile::remove(tmp.filePath("relief.out"));
  Canvas canvas(QSize(900, 700), kZoomBackground);
  EXPECT_FALSE(zoomplot(canvas, state, zoomLayoutFor(640), 5, {2, 6, 2, 6}));
  EXPECT_FALSE(zoomplot(canvas, state, zoomLayoutFor(640), 0, {2, 6, 2, 6}));
}

}  // namespace
}  // namespace rillview

namespace rillview {
namespace {

// A close-up of a cell of many rasters (here 100 a side, 5.8 pixels per raster) would be a blur:
// it shows no numbers and no arrow heads, flow lines only where a cell side's worth of rasters
// drains, and the rasters outside the watershed filled green.
TEST_F(Zoomplot, ACloseUpOfManyRastersStaysReadable) {
  Canvas canvas(QSize(900, 700), kZoomBackground);
  canvas.setForeColor(kZoomText);
  ASSERT_TRUE(zoomplot(canvas, state, zoomLayoutFor(1024), 100, {2, 6, 2, 6}));
  int text = 0, arrows = 0;
  for (int x = 200; x < 240; ++x) {
    for (int y = 20; y < 60; ++y) {
      text += canvas.pixelAt(x, y) == kZoomText;
      arrows += canvas.pixelAt(x, y) == kZoomArrow;
    }
  }
  EXPECT_EQ(text, 0);
  EXPECT_EQ(arrows, 0);  // every raster here drains fewer than 100 rasters
  // Raster (4, 4) lies outside: its square is green.
  const double s = 5.8;
  EXPECT_EQ(
      canvas.pixelAt(static_cast<int>(200 + 2 * s + s / 2), static_cast<int>(20 + 2 * s + s / 2)),
      kZoomCircle);
}

}  // namespace
}  // namespace rillview

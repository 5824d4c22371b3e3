// Batch runs over the real forms: the command table's order and answers, the pictures and subsets
// they save, and the exit status of every failure.

#include "batch/batch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cstdint>
#include <limits>
#include <vector>

#include "../forms/project_fixture.h"
#include "../qt_test_app.h"
#include "../results_fixture.h"
#include "display/palette.h"
#include "display/result_plot.h"
#include "raster/project_files.h"
#include "raster/raster_access.h"

namespace rillview {
namespace {

using testing::binaryRaster;
using testing::copyProject;
using testing::kSamples;
using testing::ProjectSpec;
using testing::readAll;
using testing::writeFile;
using testing::writeProject;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The batch command of that option name; nullptr when there is none.
const BatchCommand* batchCommand(const char* name) {
  for (const BatchCommand& c : batchCommands()) {
    if (QString(c.name) == name) return &c;
  }
  return nullptr;
}

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    dir = tmp.filePath("Basin");
  }
  QString file(const char* name) const { return dir + "/" + name; }
  static QColor entry(int i) {
    static const Palette palette = buildPalette();
    return palette.color(i);
  }
  // The upslope area of raster (col, row) that uparea.out of the project gives.
  std::int32_t upslope(int col, int row) const {
    const auto rows = static_cast<int>(read_control_file(file("karvencnt.inp").toStdString()).rows);
    return getvalrec(file("uparea.out").toStdString(), firstbyte(row, col, false, rows), false)
        .value_or(-1);
  }

  QTemporaryDir tmp;
  QString dir;
};

TEST_F(BatchTest, RunPlotsAndSavesOrFails) {
  writeProject(dir);
  writeFile(file("relief.dat"), "10 20 30 40\n10 20 30 40\n10 20 30 40\n");
  const QString out = tmp.filePath("batch.bmp");
  const BatchCommand* plot_cmd = batchCommand("plot");
  const BatchCommand* save_cmd = batchCommand("save-bmp");
  const BatchCommand* option_cmd = batchCommand("option");
  ASSERT_TRUE(plot_cmd && save_cmd && option_cmd);
  // Given in any order, the steps run plot first, then save.
  EXPECT_EQ(runBatch(dir, {{save_cmd, {out}}, {plot_cmd, {"relief.dat"}}}), 0);
  const QImage saved(out);
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.pixelColor(1, 1), entry(2));
  EXPECT_EQ(saved.pixelColor(4, 3), entry(255));

  EXPECT_EQ(runBatch(dir, {{plot_cmd, {"missing.out"}}}), 1);
  EXPECT_EQ(runBatch(tmp.filePath("nowhere"), {{plot_cmd, {"relief.dat"}}}), 1);
  EXPECT_EQ(runBatch(dir, {{option_cmd, {"optNothing"}}, {plot_cmd, {"relief.dat"}}}), 1);
  EXPECT_EQ(runBatch(dir, {{plot_cmd, {"relief.dat"}}, {save_cmd, {tmp.filePath("no/x.bmp")}}}), 1);

  {
    // The name as given, with BMP data under it; never a file of the project, never through a link.
    struct Case {
      const char* name;
      QString target;
      int status;
    };
    writeFile(file("victim.txt"), "keep");
    QFile::link(file("victim.txt"), file("linked.bmp"));
    const Case cases[] = {
        {"another extension", tmp.filePath("out.png"), 0},
        {"a link", file("linked.bmp"), 0},
        {"the project's relief", file("relief.out"), 1},
        {"the project's flow vectors", file("flovec.dat"), 1},
        {"a directory", tmp.filePath("adir"), 1},
    };
    QDir(tmp.path()).mkdir("adir");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const QByteArray before = QFileInfo(c.target).isFile() ? readAll(c.target) : QByteArray();
      EXPECT_EQ(runBatch(dir, {{plot_cmd, {"relief.dat"}}, {save_cmd, {c.target}}}), c.status);
      if (c.status == 0) {
        EXPECT_FALSE(QFileInfo(c.target).isSymLink());
        EXPECT_EQ(readAll(c.target).left(2), "BM");
        EXPECT_EQ(QImage(c.target, "BMP").pixelColor(4, 3), entry(255));
      } else {
        EXPECT_EQ(readAll(c.target), before);
      }
    }
    EXPECT_EQ(readAll(file("victim.txt")), "keep");
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("out.bmp")));
  }
  {
    // --magnify takes 1/2, 1/4, ... and fit; anything else stops the run before it saves.
    const BatchCommand* magnify_cmd = batchCommand("magnify");
    ASSERT_TRUE(magnify_cmd);
    struct Case {
      const char* value;
      int status;
    };
    const Case cases[] = {{"0.5", 0}, {"0.25", 0}, {"fit", 0}, {"0", 1},
                          {"-1", 1},  {"nan", 1},  {"abc", 1}, {"0.3", 1}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.value);
      QFile::remove(out);
      EXPECT_EQ(
          runBatch(dir, {{magnify_cmd, {c.value}}, {plot_cmd, {"relief.dat"}}, {save_cmd, {out}}}),
          c.status);
      EXPECT_EQ(QFileInfo::exists(out), c.status == 0);
    }
  }
}

TEST_F(BatchTest, PlotsCloseTheirOptionFramesAndSavesReplaceAFile) {
  writeProject(dir);
  // Two subwatersheds of channel 2 and 3: a raster that asks in the subwatershed options frame.
  writeFile(file("subwta.dat"), "21 21 31 31\n21 21 31 31\n21 21 31 31\n");
  const QString out = tmp.filePath("sub.bmp");
  writeFile(out, "an older picture");
  const BatchCommand* plot_cmd = batchCommand("plot");
  const BatchCommand* option_cmd = batchCommand("option");
  const BatchCommand* save_cmd = batchCommand("save-bmp");
  ASSERT_TRUE(plot_cmd && option_cmd && save_cmd);
  EXPECT_EQ(
      runBatch(dir,
               {{option_cmd, {"optSubPlotBorder"}}, {plot_cmd, {"subwta.dat"}}, {save_cmd, {out}}}),
      0);
  const QImage saved(out, "BMP");
  ASSERT_FALSE(saved.isNull());
  // Border only: the cells next to the other code black, the rest white.
  EXPECT_EQ(saved.pixelColor(1, 1), QColor(Qt::white));
  EXPECT_EQ(saved.pixelColor(2, 1), QColor(Qt::black));
}

TEST_F(BatchTest, SelectsLogAreaAndHillshade) {
  ProjectSpec spec;
  spec.resolution = "30";
  writeProject(dir, spec);
  writeFile(file("uparea.out"), binaryRaster(3, 4, {1, 10, 100, 1000, 1, 1, 1, 1, 2, 2, 2, 2}));
  const BatchCommand* plot_cmd = batchCommand("plot");
  const BatchCommand* save_cmd = batchCommand("save-bmp");
  const BatchCommand* log_cmd = batchCommand("log-area");
  ASSERT_TRUE(plot_cmd && save_cmd && log_cmd);
  const QString out = tmp.filePath("log.bmp");
  // Given after the plot, the option still comes first.
  EXPECT_EQ(runBatch(dir, {{plot_cmd, {"uparea.out"}}, {log_cmd, {}}, {save_cmd, {out}}}), 0);
  const QImage saved(out);
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.pixelColor(2, 1), entry(2 + 84));
}

TEST_F(BatchTest, TraceWritesTheSubsetOrDeclinesAndFailsOnBadInput) {
  const QString sample = kSamples + "jacksboro-grid";
  if (!QFileInfo::exists(sample + "/karvencnt.inp")) GTEST_SKIP() << "no sample project";
  ASSERT_TRUE(copyProject(sample, dir));
  const BatchCommand* trace = batchCommand("trace");
  const BatchCommand* subset = batchCommand("save-subset");
  const BatchCommand* save = batchCommand("save-bmp");
  ASSERT_TRUE(trace && subset && save);
  const QString bmp = tmp.filePath("trace.bmp");
  EXPECT_EQ(runBatch(dir, {{save, {bmp}}, {trace, {"128", "1"}}, {subset, {"sub1"}}}), 0);
  const QList<QByteArray> report = readAll(dir + "/sub1.rpt").split('\n');
  ASSERT_GE(report.size(), 2);
  EXPECT_EQ(report[0].trimmed(),
            "\"Rows, Cols, Outlet Row, Outlet Col, UL Row, UL Col, Cell Size\"");
  const QList<QByteArray> values = report[1].trimmed().split(',');
  ASSERT_EQ(values.size(), 7);
  EXPECT_EQ(values[2], "128");
  EXPECT_EQ(values[3], "1");
  EXPECT_EQ(values[5], "0");       // the widened rectangle starts left of column 1
  EXPECT_EQ(values[6], "\"90\"");  // the project's 90 m rasters
  const QList<QByteArray> cells = readAll(dir + "/sub1.dat").trimmed().split('\n');
  EXPECT_EQ(cells.size(), values[0].toInt() * values[1].toInt());
  std::int64_t traced = 0;
  for (const QByteArray& v : cells) traced += v.trimmed() == "20";
  EXPECT_EQ(traced, upslope(1, 128));
  EXPECT_FALSE(QImage(bmp).isNull());

  // Without --save-subset nothing is written; rows and columns outside the 344 x 403 raster
  // or not whole numbers fail with status 1, as does a subset without a trace.
  const QStringList before = QDir(dir).entryList(QDir::Files);
  EXPECT_EQ(runBatch(dir, {{trace, {"77", "1"}}}), 0);
  for (const QStringList& bad :
       {QStringList{"0", "5"}, {"500", "5"}, {"345", "1"}, {"5", "404"}, {"5", "-1"}, {"x", "5"}}) {
    SCOPED_TRACE(bad.join(' ').toStdString());
    EXPECT_EQ(runBatch(dir, {{trace, bad}}), 1);
  }
  EXPECT_EQ(runBatch(dir, {{subset, {"alone"}}}), 1);
  EXPECT_EQ(runBatch(dir, {{trace, {"344", "403"}}}), 0);  // the last raster is inside
  // A subset never takes the name of a project file; the project still loads afterwards.
  const QByteArray flovec = readAll(dir + "/flovec.dat");
  const QByteArray cell_table = readAll(dir + "/Kalvor_Cell.dat");
  EXPECT_EQ(runBatch(dir, {{trace, {"77", "1"}}, {subset, {"flovec"}}}), 1);
  EXPECT_EQ(runBatch(dir, {{trace, {"77", "1"}}, {subset, {"Kalvor_Cell"}}}), 1);
  EXPECT_EQ(readAll(dir + "/flovec.dat"), flovec);
  EXPECT_EQ(readAll(dir + "/Kalvor_Cell.dat"), cell_table);
  EXPECT_EQ(runBatch(dir, {{trace, {"77", "1"}}}), 0);
  // A name that would leave the working directory is refused with a message: status 1.
  EXPECT_EQ(runBatch(dir, {{trace, {"77", "1"}}, {subset, {"../escaped"}}}), 1);
  EXPECT_FALSE(QFileInfo::exists(tmp.filePath("escaped.dat")));
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), before);

  QString error;
  EXPECT_EQ(
      expandBatchArguments({"rillview", "d", "--trace", "3", "4", "--save-bmp", "o.bmp"}, error),
      (QStringList{"rillview", "d", "--trace", "3", "--trace", "4", "--save-bmp", "o.bmp"}));
  EXPECT_TRUE(expandBatchArguments({"rillview", "d", "--trace", "3"}, error).isEmpty());
  EXPECT_EQ(error, "--trace needs ROW COL");
}

TEST_F(BatchTest, PlotsTheResultsBandOrFails) {
  writeProject(dir);  // 3 rows, 4 columns
  // Row order; the corner (3, 4) lies outside the watershed.
  const QString tif = tmp.filePath("results.tif");
  ASSERT_TRUE(testing::writeResultsTif(
      tif.toStdString(), 3, 4,
      {{"cell", "", {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 3, kNaN}},
       {"sediment_out_t", "t", {0, 1, 2, 3, 10, 20, 30, 40, 100, 200, 400, kNaN}}}));
  const BatchCommand* results = batchCommand("plot-results");
  const BatchCommand* band = batchCommand("band");
  const BatchCommand* scale = batchCommand("scale");
  const BatchCommand* save = batchCommand("save-bmp");
  ASSERT_TRUE(results && band && scale && save);
  const QString out = tmp.filePath("sediment.bmp");
  EXPECT_EQ(
      runBatch(
          dir,
          {{save, {out}}, {results, {tif}}, {band, {"sediment_out_t"}}, {scale, {"quantile"}}}),
      0);
  const QImage saved(out);
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.pixelColor(1, 1), QColor(rampColour(0)));
  EXPECT_EQ(saved.pixelColor(3, 3), QColor(rampColour(1)));
  EXPECT_EQ(saved.pixelColor(4, 3), QColor(0, 0, 0));

  EXPECT_EQ(runBatch(dir, {{results, {tif}}, {band, {"sediment_t"}}}), 1);
  EXPECT_EQ(runBatch(dir, {{results, {tif}}}), 1);  // no --band
  EXPECT_EQ(runBatch(dir, {{results, {tif}}, {band, {"cell"}}, {scale, {"cubic"}}}), 1);
  EXPECT_EQ(runBatch(dir, {{results, {"missing.tif"}}, {band, {"cell"}}}), 1);
}

}  // namespace
}  // namespace rillview

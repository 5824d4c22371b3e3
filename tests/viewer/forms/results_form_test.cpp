// Plot Results on the main form: the file dialog, the band and scale choice, the drawing with its
// legend, the read-out with the unit, and refused files.

#include <gtest/gtest.h>

#include <QImage>
#include <limits>

#include "../qt_test_app.h"
#include "../results_fixture.h"
#include "form_fixture.h"

namespace rillview {
namespace {

using testing::writeFile;
using testing::writeProject;

// Marks a cell without a value; the tests expect such a cell to stay undrawn and to read out as
// "no data".
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Gives each test its own 3 by 4 project and a results file of the same size with two bands, then
// opens the form on them. The sizes have to agree, because a file of another size is refused.
class ResultsFormTest : public testing::FormFixture {
 protected:
  // A failed ASSERT in here keeps the test body from running, so the tests can rely on both files
  // being there.
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    dir = tmp.filePath("Basin");
    writeProject(dir);  // 3 rows, 4 columns
    // Row order; the corner (3, 4) lies outside the watershed.
    ASSERT_TRUE(testing::writeResultsTif(
        tif.toStdString(), 3, 4,
        {{"cell", "", {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 3, kNaN}},
         {"sediment_out_t", "t", {0, 1, 2, 3, 10, 20, 30, 40, 100, 200, 400, kNaN}}}));
    openForm(kScreen640);
  }
  // Plot Results on the file, the band chosen, and OK.
  void plotResults(const QString& path, const QString& band) {
    // The file must be queued before the click, which opens the dialog and takes the queued
    // answer.
    prompter.queueFile(path);
    form->cmdResults->click();
    ASSERT_TRUE(form->fraResults->isVisible()) << prompter.lastMessage().toStdString();
    // Looked up by the item's data, the bare band name, because the item's text can also carry the
    // unit, as in "sediment_out_t (t)".
    form->cboBand->setCurrentIndex(form->cboBand->findData(band));
    form->cmdResultsOK->click();
  }

  // This initializer can use tmp because the base class is constructed first.
  QString tif = tmp.filePath("results.tif");
};

TEST_F(ResultsFormTest, DrawsTheChosenBandWithItsLegendAndReadsOutItsUnit) {
  prompter.queueFile(tif);
  form->cmdResults->click();
  ASSERT_EQ(prompter.fileDialogs().size(), 1u);
  EXPECT_EQ(prompter.fileDialogs()[0].dir, QString::fromStdString(state.raster.work_dir));
  ASSERT_TRUE(form->fraResults->isVisible());
  ASSERT_EQ(form->cboBand->count(), 2);
  EXPECT_EQ(form->cboBand->itemText(1), "sediment_out_t (t)");
  form->cboBand->setCurrentIndex(1);
  form->optScaleLog->setValue(true);
  form->cmdResultsOK->click();
  EXPECT_FALSE(form->fraResults->isVisible());
  EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage().toStdString();

  // Log scale from 1 to 400; 0 is grey, the cell outside the watershed is not drawn.
  const ColourScale& scale = state.results_scale;
  EXPECT_EQ(scale.kind, ColourScaleKind::log);
  // The column comes first in at(): (1, 1) holds 0, which a log scale cannot place, (2, 1) the
  // smallest positive value 1, (3, 3) the largest, 400, and (4, 3) the NaN.
  EXPECT_EQ(at(1, 1), QColor(kBelowScaleColour));
  EXPECT_EQ(at(2, 1), QColor(rampColour(0)));
  EXPECT_EQ(at(3, 3), QColor(rampColour(1)));
  EXPECT_EQ(at(4, 3), QColor(0, 0, 0));
  EXPECT_EQ(form->txtMinVal->text(), "1");
  EXPECT_EQ(form->txtMaxVal->text(), "400");
  // The legend stands beside the map, in white.
  EXPECT_EQ(at(20, 30), QColor(Qt::white));

  // The point (3.5, 2.5) falls in column 3, row 2, the seventh value in row order: 30.
  form->picTemp_MouseMove(Qt::NoButton, 3.5, 2.5);
  EXPECT_EQ(form->txtOut3->text(), "30 t");
  form->picTemp_MouseMove(Qt::NoButton, 4.5, 3.5);
  EXPECT_EQ(form->txtOut3->text(), "no data");

  // Over a plot at half strength; a clear returns the read-out to the plotted raster.
  form->cmdClearBMP->click();
  writeFile(dir + "/relief.dat", "5 5 5 5\n5 5 5 5\n5 5 5 5\n");
  form->txtFilename->setText(dir + "/relief.dat");
  form->setOptionFramesAnswered(true);
  form->cmdPlot->click();
  // All cells of this relief hold 5, so the colour taken at (2, 2) also serves for (3, 3) below.
  const QColor relief = at(2, 2);
  form->chkResultsOver->setValue(CheckBox::Checked);
  form->optScaleLinear->setValue(true);
  plotResults(tif, "sediment_out_t");
  const QColor top(rampColour(1));
  // 400 is the top of the linear scale too, so half strength gives the mean of the top colour and
  // the relief; the tolerance of 1 absorbs rounding.
  EXPECT_NEAR(at(3, 3).red(), (top.red() + relief.red()) / 2, 1);
  EXPECT_NEAR(at(3, 3).blue(), (top.blue() + relief.blue()) / 2, 1);
  form->cmdClearBMP->click();
  form->picTemp_MouseMove(Qt::NoButton, 3.5, 2.5);
  EXPECT_EQ(form->txtOut3->text(), "5");
}

// A good plot comes first; its colour, band name and read-out are compared again after all the
// refusals.
TEST_F(ResultsFormTest, RefusedFilesShowAMessageAndKeepWhatIsShown) {
  plotResults(tif, "sediment_out_t");
  const QColor shown = at(3, 3);
  const QString other = tmp.filePath("other.tif");
  ASSERT_TRUE(testing::writeResultsTif(other.toStdString(), 4, 4,
                                       {{"cell", "", std::vector<float>(16, 1)}}));
  // Has the project's size but only NaN values, so it gets as far as the band choice and is
  // refused only after OK.
  const QString empty = tmp.filePath("empty.tif");
  ASSERT_TRUE(testing::writeResultsTif(empty.toStdString(), 3, 4,
                                       {{"pest_out_g", "g", std::vector<float>(12, kNaN)}}));
  struct Case {
    const char* name;
    QString file;
    QString message;
  };
  // These two are refused before the band choice appears.
  const Case cases[] = {
      {"other size", other,
       "Error --- " + other + " has 4 rows and 4 columns, the project 3 rows and 4 columns!"},
      {"not a GeoTIFF", dir + "/netw.tab",
       "Error --- " + dir + "/netw.tab is not a GeoTIFF that can be read!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompter.clear();
    prompter.queueFile(c.file);
    form->cmdResults->click();
    EXPECT_FALSE(form->fraResults->isVisible());
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, c.message);
    EXPECT_EQ(prompter.messages()[0].icon, Icon::Warning);
  }
  prompter.clear();
  plotResults(empty, "pest_out_g");
  EXPECT_EQ(prompter.lastMessage(), "Error --- " + empty + " has no values in band pest_out_g!");
  // A cancelled dialog does nothing at all.
  prompter.clear();
  // No file is queued here, which stands for the cancel.
  form->cmdResults->click();
  EXPECT_FALSE(form->fraResults->isVisible());
  EXPECT_TRUE(prompter.messages().empty());
  EXPECT_EQ(at(3, 3), shown);
  EXPECT_EQ(state.results.info.name, "sediment_out_t");
  form->picTemp_MouseMove(Qt::NoButton, 3.5, 2.5);
  EXPECT_EQ(form->txtOut3->text(), "30 t");
}

}  // namespace
}  // namespace rillview

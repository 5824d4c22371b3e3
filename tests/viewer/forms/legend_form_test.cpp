// What a GIS user reads in the main window: the map read-out, the legend beside the picture, the
// log scale and hillshade options, and a layout that reflows with the window down to 800 x 600.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <cstdint>
#include <vector>

#include "../qt_test_app.h"
#include "form_fixture.h"
#include "forms/welcome.h"

namespace rillview {
namespace {

using testing::binaryRaster;
using testing::ProjectSpec;
using testing::writeFile;
using testing::writeProject;

class LegendFormTest : public testing::FormFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    dir = tmp.filePath("Basin");
    ProjectSpec spec;
    spec.rows = "3";
    spec.cols = "4";
    spec.resolution = "30";
    writeProject(dir, spec);
    writeFile(dir + "/generated.txt",
              "coordinate system: WGS 84 / UTM zone 14N\n"
              "geotransform: 500000, 30, 0, 4000000, 0, -30\n");
    // Elevations in 1/100000 m: 212 .. 347 m.
    std::vector<std::int64_t> relief;
    for (int i = 0; i < 12; ++i) relief.push_back((212 + 12 * i + (i == 11 ? 3 : 0)) * 100000LL);
    writeFile(dir + "/relief.out", binaryRaster(3, 4, relief));
    writeFile(dir + "/uparea.out", binaryRaster(3, 4, {1, 10, 100, 1000, 1, 1, 1, 1, 2, 2, 2, 2}));
    open();
  }
  void open() { openForm(kScreen1024); }
  void moveTo(double x, double y) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), QPointF(), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(form->picTemp, &move);
  }
};

TEST_F(LegendFormTest, ReadoutGivesMapCoordinatesAndTheValueWithItsUnit) {
  plot("relief.out");
  // Pixel (3.5, 2.5) at magnification 1 reads raster column 3, row 2: value 212 + 12 x 6 m.
  moveTo(3.5, 2.5);
  EXPECT_EQ(form->txtMouseX->text(), "3");
  EXPECT_EQ(form->txtMouseY->text(), "2");
  EXPECT_EQ(form->lblMapXY->text(), "X 500075.0\nY 3999955.0\n284 m");
  plot("uparea.out");
  moveTo(3.5, 1.5);
  EXPECT_EQ(form->lblMapXY->text(), "X 500075.0\nY 3999985.0\n100 rasters = 9 ha");
  moveTo(40, 40);  // beyond the raster
  EXPECT_EQ(form->lblMapXY->text(), "");

  // A project without a geotransform still shows the value.
  QFile::remove(dir + "/generated.txt");
  open();
  plot("relief.out");
  moveTo(1.5, 1.5);
  EXPECT_EQ(form->lblMapXY->text(), "no map coordinates\n\n212 m");
}

TEST_F(LegendFormTest, LegendBesideThePictureNotInIt) {
  plot("relief.out");
  ASSERT_TRUE(state.legend_shown);
  EXPECT_EQ(state.legend.title, "Elevation");
  EXPECT_EQ(state.legend.unit, "m");
  EXPECT_TRUE(form->picLegend->isVisible());
  // The legend's white box is drawn in its own picture; the canvas beyond the raster stays black,
  // so a saved picture is the plot alone.
  EXPECT_EQ(form->picLegend->pixelAt(3, 3), QColor(Qt::white));
  EXPECT_EQ(at(100, 100), QColor(Qt::black));
  EXPECT_FALSE(form->picLegend->geometry().intersects(form->picPlot->geometry()));
  plot("uparea.out");
  EXPECT_EQ(state.legend.unit, "ha");
  EXPECT_DOUBLE_EQ(state.legend.hectares_per_raster, 0.09);
}

TEST_F(LegendFormTest, LogAreaAndHillshadeAreOptionsOffAtStart) {
  EXPECT_EQ(form->chkLogArea->value(), CheckBox::Unchecked);
  EXPECT_EQ(form->chkHillshade->value(), CheckBox::Unchecked);
  // Linear: 1, 10 and 100 rasters all near the start of the ramp.
  // Raster (c, r) covers pixel (c, r) at magnification 1.
  plot("uparea.out");
  EXPECT_EQ(at(2, 1), state.palette.color(2 + 2));
  EXPECT_EQ(state.legend.scale.kind, ColourScaleKind::linear);
  form->chkLogArea->setValue(CheckBox::Checked);
  plot("uparea.out");
  EXPECT_EQ(at(2, 1), state.palette.color(2 + 84));  // a third of the way: one decade of three
  EXPECT_EQ(at(3, 1), state.palette.color(2 + 169));
  EXPECT_EQ(state.legend.scale.kind, ColourScaleKind::log);

  // The relief rises to the south-east, so its slopes face the sun in the north-west: lit brighter
  // than the plain colours.
  plot("relief.out");
  const QColor plain = at(2, 2);
  form->chkHillshade->setValue(CheckBox::Checked);
  plot("relief.out");
  auto sum = [](const QColor& c) { return c.red() + c.green() + c.blue(); };
  EXPECT_GT(sum(at(2, 2)), sum(plain));
  EXPECT_NE(state.legend.notes.back().indexOf("hillshade"), -1);
}

TEST_F(LegendFormTest, LayoutReflowsWithTheWindowDownTo800x600) {
  auto* scroll = form->findChild<QScrollArea*>("scrollPage");
  ASSERT_NE(scroll, nullptr);
  for (QSize window : {QSize(800, 600), QSize(1280, 1024), QSize(1024, 768)}) {
    SCOPED_TRACE(window.width());
    form->resize(window);
    QApplication::processEvents();
    // The page fits the window: no scroll bar covers anything.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    const QRect page(QPoint(0, 0), scroll->viewport()->size());
    const QWidget* area[] = {form->picPlot, form->hsbScrollLR, form->vsbScrollTB, form->picLegend,
                             form->lblMapXY};
    const QWidget* boxes[] = {form->chkGrid,      form->chkMagnify, form->chkAmorph,
                              form->chkShading,   form->chkCSAMSCL, form->chkContrib,
                              form->chkHillshade, form->chkLogArea, form->cmdExit};
    for (const QWidget* w : boxes) {
      EXPECT_TRUE(page.contains(w->geometry())) << w->objectName().toStdString();
      for (const QWidget* a : area)
        EXPECT_FALSE(w->geometry().intersects(a->geometry()))
            << w->objectName().toStdString() << " " << a->objectName().toStdString();
    }
    for (const QWidget* a : area) EXPECT_TRUE(page.contains(a->geometry()));
    // The viewport takes what the window leaves.
    EXPECT_GT(form->picPlot->width(), window.width() - 320);
    EXPECT_GT(form->picPlot->height(), window.height() - 200);
    EXPECT_GE(form->hsbScrollLR->maximum(), form->picTemp->width() - form->picPlot->width());
  }
}

TEST(WelcomeWindow, UnmaximisedTheMainFormKeepsMostOfTheScreen) {
  QTemporaryDir tmp;
  writeProject(tmp.path());
  ViewerState state;
  ScriptedPrompter prompter;
  Welcome welcome(state, prompter);
  welcome.cmdDisclaimer->click();
  welcome.txtOpenFile->setText(tmp.path());
  welcome.cmdCont->click();
  MainForm* m = welcome.mainForm();
  ASSERT_NE(m, nullptr);
  m->showNormal();
  QApplication::processEvents();
  const QRect screen = m->screen()->availableGeometry();
  EXPECT_GE(m->width(), std::min(800, screen.width()));
  EXPECT_GE(m->height(), std::min(600, screen.height()));
  delete m;
}

}  // namespace
}  // namespace rillview

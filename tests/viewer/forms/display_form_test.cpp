// The main form's display commands on small projects: plot, option frames, cancel, magnification,
// colour bar, grid overlay, pictures, printing, clipboard and demonstration.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <cstdint>
#include <vector>

#include "../qt_test_app.h"
#include "form_fixture.h"
#include "raster/magnification.h"
#include "raster/messages.h"

namespace rillview {
namespace {

using testing::binaryRaster;
using testing::ProjectSpec;
using testing::readAll;
using testing::writeFile;
using testing::writeProject;

class DisplayTest : public testing::FormFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    ProjectSpec spec;
    spec.rows = "3";
    spec.cols = "4";
    open("Basin", spec);
  }
  // A main form on a new project of that name.
  void open(const QString& name, const ProjectSpec& spec) {
    form.reset();
    dir = tmp.filePath(name);
    writeProject(dir, spec);
    openForm(kScreen640);
  }
  QColor entry(int i) const { return state.palette.color(i); }
};

TEST_F(DisplayTest, PlotsARasterAtMagnificationOneAndThree) {
  // Row-order values from 10 to 137: range 127, scale 2.
  writeFile(file("relief.dat"), "10 0 73 137\n10 10 10 73\n10 10 10 10\n");
  plot("relief.dat");
  EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage().toStdString();
  EXPECT_EQ(form->cmdPlot->text(), "&Plot");
  EXPECT_EQ(form->txtMinVal->text(), "10");
  EXPECT_EQ(form->txtMaxVal->text(), "137");
  EXPECT_EQ(form->txtMouseY->text(), "3");
  EXPECT_EQ(at(1, 1), entry(2));
  EXPECT_EQ(at(2, 1), QColor(0, 0, 0));  // 0 is not drawn: the black canvas shows
  EXPECT_EQ(at(3, 1), entry(128));
  EXPECT_EQ(at(4, 1), entry(255));

  prompter.queueInput("3");
  form->chkMagnify->setValue(CheckBox::Checked);
  ASSERT_EQ(prompter.inputs().size(), 1u);
  EXPECT_EQ(prompter.inputs()[0].prompt, "Enter Magnification Factor. Suggested = 141");
  EXPECT_EQ(prompter.inputs()[0].title, "Magnification Factor");
  EXPECT_EQ(state.magnify, 3);
  EXPECT_EQ(form->chkMagnify->text(), "Magnify = 3");
  EXPECT_EQ(form->chkMagnify->value(), CheckBox::Unchecked);
  form->cmdClearBMP->click();
  plot("relief.dat");
  // Row 2, column 4 (73) covers x 10..12, y 4..6.
  EXPECT_EQ(at(10, 4), entry(128));
  EXPECT_EQ(at(12, 6), entry(128));
  EXPECT_EQ(at(13, 6), QColor(0, 0, 0));
  EXPECT_EQ(at(9, 6), entry(2));
}

TEST_F(DisplayTest, MagnificationAnswersAndTheCanvasLimit) {
  const QString refused =
      " is no Magnification Factor! Enter a whole number of 1 or more, 1/2, 1/4, ... or Fit.";
  // 4 x 3 rasters fit the viewport at the largest whole factor that keeps both sides inside.
  const double fit = std::min(form->picPlot->width() / 4, form->picPlot->height() / 3);
  constexpr double kKeeps = -1;
  struct Case {
    const char* name;
    QString answer;
    double magnify;  // kKeeps: the factor before
    QString message;
  };
  const Case cases[] = {
      {"cancel keeps", "", 1, ""},
      {"a half", "0.5", 0.5, ""},
      {"a quarter as a fraction", "1/4", 0.25, ""},
      {"not a number refused", "x", kKeeps, "Error --- x" + refused},
      {"zero refused", "0", kKeeps, "Error --- 0" + refused},
      {"negative refused", "-1", kKeeps, "Error --- -1" + refused},
      {"nan refused", "nan", kKeeps, "Error --- nan" + refused},
      {"rounds", "2.6", 3, ""},
      {"fit", "Fit", fit, ""},
      {"too large refused", "20000", kKeeps,
       "Error --- A Magnification of 20000 needs a picture of 80001 x 60001 pixels, more than "
       "can be held!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompter.clear();
    prompter.queueInput(c.answer);
    const QSize canvas = form->picTemp->size();
    const double before = state.magnify;
    form->chkMagnify->setValue(CheckBox::Checked);
    const double expected = c.magnify == kKeeps ? before : c.magnify;
    EXPECT_EQ(state.magnify, expected);
    EXPECT_EQ(form->chkMagnify->text(),
              QString::fromStdString("Magnify = " + magnification_text(expected)));
    EXPECT_EQ(form->chkMagnify->value(), CheckBox::Unchecked);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage().toStdString();
    } else {
      ASSERT_EQ(prompter.messages().size(), 1u);
      EXPECT_EQ(prompter.lastMessage(), c.message);
      EXPECT_EQ(prompter.messages()[0].icon, Icon::Warning);
      EXPECT_EQ(form->picTemp->size(), canvas);
    }
  }
}

TEST_F(DisplayTest, AQuarterShowsA2000RasterIn500PixelsAndZoomKeepsTheView) {
  ProjectSpec spec;
  spec.rows = "2000";
  spec.cols = "2000";
  open("Large", spec);
  prompter.queueInput("0.25");
  form->chkMagnify->setValue(CheckBox::Checked);
  ASSERT_EQ(state.magnify, 0.25);
  plot("flovec.dat");
  ASSERT_TRUE(prompter.messages().empty()) << prompter.lastMessage().toStdString();
  // Pixel (x, y) shows raster (4x - 3, 4y - 3), the first of its block; nothing lies beyond 500.
  const QImage shown = form->picTemp->canvas().storedImage();
  int drawn_right = 0, drawn_bottom = 0;
  for (int y = 1; y < shown.height(); ++y)
    for (int x = 1; x < shown.width(); ++x)
      if (shown.pixel(x, y) != qRgb(0, 0, 0)) {
        drawn_right = std::max(drawn_right, x);
        drawn_bottom = std::max(drawn_bottom, y);
      }
  EXPECT_EQ(drawn_right, 500);
  EXPECT_EQ(drawn_bottom, 500);
  // flovec.dat holds 1 + (row + col) mod 9: raster (5, 9) and raster (9, 5) give 6.
  EXPECT_EQ(at(2, 3), at(3, 2));
  EXPECT_NE(at(2, 3), at(2, 2));
}

TEST_F(DisplayTest, WheelStepsNearTheFarEdgeKeepTheRasterTheFirstStepMeant) {
  ProjectSpec spec;
  spec.rows = "100";
  spec.cols = "100";
  open("Far", spec);
  plot("flovec.dat");
  ASSERT_EQ(state.magnify, 1);
  // Raster (91, 91) near the far corner: the first steps cannot scroll it under the pointer, as
  // the canvas is hardly larger than the viewport; at 64 it can, and it must be that raster.
  const QPointF in_view = QPointF(90.5, 90.5) + QPointF(form->picTemp->pos());
  for (int step = 0; step < 6; ++step) {
    const QPointF pointer = in_view - QPointF(form->picTemp->pos());
    QWheelEvent wheel(pointer, form->picTemp->mapToGlobal(pointer), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form->picTemp, &wheel);
  }
  ASSERT_EQ(state.magnify, 64);
  const QPointF now = in_view - QPointF(form->picTemp->pos());
  EXPECT_EQ(static_cast<int>(now.x() / 64) + 1, 91);
  EXPECT_EQ(static_cast<int>(now.y() / 64) + 1, 91);
}

TEST_F(DisplayTest, ZoomResizesTheCanvasKeepsTheViewAndFollowsWheelKeysAndDrags) {
  ProjectSpec spec;
  spec.rows = "100";
  spec.cols = "100";
  open("Middle", spec);
  const int view_w = form->picPlot->width(), view_h = form->picPlot->height();
  prompter.queueInput("20");
  form->chkMagnify->setValue(CheckBox::Checked);
  plot("flovec.dat");
  ASSERT_EQ(form->picTemp->size(), QSize(2001, 2001));
  form->hsbScrollLR->setValue(1000);
  form->vsbScrollTB->setValue(1000);
  // Back to 2 the canvas shrinks to the viewport and shows the plot from its corner, not an
  // empty part of the picture at 20.
  prompter.queueInput("2");
  form->chkMagnify->setValue(CheckBox::Checked);
  ASSERT_EQ(state.magnify, 2);
  EXPECT_EQ(form->picTemp->size(), QSize(std::max(view_w, 201), std::max(view_h, 201)));
  EXPECT_EQ(form->hsbScrollLR->value(), 0);
  EXPECT_EQ(form->picTemp->pos(), QPoint(0, 0));
  EXPECT_NE(at(150, 150), QColor(0, 0, 0));  // drawn again at 2

  // + and - on the form step the factor.
  QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, "+");
  QApplication::sendEvent(form.get(), &plus);
  EXPECT_EQ(state.magnify, 4);
  QApplication::sendEvent(form.get(), &plus);
  EXPECT_EQ(state.magnify, 8);
  QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, "-");
  QApplication::sendEvent(form.get(), &minus);
  ASSERT_EQ(state.magnify, 4);
  // The wheel zooms about the pointer: the raster under it stays under it.
  ASSERT_GT(800, view_w);
  const QPointF pointer(60.5, 40.5);  // raster (16, 11) at 4
  const QPointF in_view = pointer + QPointF(form->picTemp->pos());
  QWheelEvent wheel(pointer, form->picTemp->mapToGlobal(pointer), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(form->picTemp, &wheel);
  ASSERT_EQ(state.magnify, 8);
  const QPointF now = in_view - QPointF(form->picTemp->pos());
  EXPECT_EQ(static_cast<int>(now.x() / 8) + 1, 16);
  EXPECT_EQ(static_cast<int>(now.y() / 8) + 1, 11);
  // A drag with the middle button pans.
  const int left = form->hsbScrollLR->value();
  const auto mouse = [&](QEvent::Type type, double x, Qt::MouseButton button,
                         Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(x, 50), form->picTemp->mapToGlobal(QPointF(x, 50)), button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(form->picTemp, &e);
  };
  mouse(QEvent::MouseButtonPress, 50, Qt::MiddleButton, Qt::MiddleButton);
  mouse(QEvent::MouseMove, 30, Qt::NoButton, Qt::MiddleButton);
  mouse(QEvent::MouseButtonRelease, 30, Qt::MiddleButton, Qt::NoButton);
  EXPECT_EQ(form->hsbScrollLR->value(), left + 20);
  EXPECT_TRUE(state.trace_queue.empty());  // the middle button pans, it does not press
  EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage().toStdString();
}

TEST_F(DisplayTest, OptionFramesBorderPlotsAndSubwatershedColours) {
  writeFile(file("bound.out"), binaryRaster(3, 4, {0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1}, 1));
  form->optPlotBorder->setValue(true);
  plot("bound.out");
  EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage().toStdString();
  EXPECT_FALSE(form->fraBorderOpt->isVisible());
  EXPECT_EQ(at(1, 1), QColor(255, 255, 255));  // outside: white
  EXPECT_EQ(at(2, 2), QColor(0, 0, 0));        // border
  EXPECT_EQ(at(4, 3), QColor(0, 0, 0));        // inside, untouched (the black canvas)
  form->picTemp->canvas().box(0, 0, 10, 10, QColor(50, 50, 50));
  form->optPlotAll->setValue(true);
  plot("bound.out");
  EXPECT_EQ(at(1, 1), QColor(0, 0, 0));     // outside: black
  EXPECT_EQ(at(2, 2), QColor(50, 50, 50));  // inside untouched
  EXPECT_EQ(at(4, 3), QColor(50, 50, 50));

  // Subwatershed codes 23 and 24 (a channel cell) in combined and separate mode.
  writeFile(file("subwta.out"),
            binaryRaster(3, 4, {23, 23, 24, 31, 23, 23, 24, 31, 23, 23, 24, 31}, 4));
  plot("subwta.out");
  EXPECT_EQ(at(1, 1), entry(34));
  EXPECT_EQ(at(3, 1), entry(0));
  form->optSubPlotSep->setValue(true);
  plot("subwta.out");
  EXPECT_EQ(at(1, 1), entry(114));
  form->optSubPlotBorder->setValue(true);
  form->picTemp->canvas().box(0, 0, 10, 10, QColor(50, 50, 50));
  plot("subwta.out");
  EXPECT_EQ(at(1, 1), QColor(50, 50, 50));
  EXPECT_EQ(at(2, 1), QColor(0, 0, 0));  // next to the channel cells
  EXPECT_EQ(at(4, 2), QColor(0, 0, 0));
}

TEST_F(DisplayTest, BlackPlotsGetAWhiteGroundOnTheEmptyCanvas) {
  const std::vector<std::int64_t> boundary = {0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1};
  const std::string boundary_text = "0 0 0 0\n0 1 1 1\n0 1 1 1\n";
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    OptionButton* MainForm::*option;  // nullptr: none to select
    QPoint black, white;              // a raster drawn black, and one left undrawn
  };
  const Case cases[] = {
      {"boundary, all points",
       "bound.out",
       binaryRaster(3, 4, boundary, 1),
       &MainForm::optPlotAll,
       {1, 1},
       {3, 2}},
      {"boundary text, all points",
       "bound.dat",
       boundary_text,
       &MainForm::optPlotAll,
       {1, 1},
       {3, 2}},
      {"agricultural boundary", "agbound.out", boundary_text, nullptr, {1, 1}, {3, 2}},
      {"subwatershed borders",
       "subwta.out",
       binaryRaster(3, 4, {23, 23, 24, 31, 23, 23, 24, 31, 23, 23, 24, 31}, 4),
       &MainForm::optSubPlotBorder,
       {2, 1},
       {1, 1}},
      {"network in a colour not yet picked",
       "netw.out",
       binaryRaster(3, 4, {0, 1, 2, 0, 0, 1, 0, 0, 0, 3, 0, 0}, 1),
       &MainForm::optNetColor,
       {2, 1},
       {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectSpec spec;
    spec.rows = "3";
    spec.cols = "4";
    open(QString("Basin_") + c.file, spec);
    writeFile(file(c.file), c.bytes);
    if (c.option) (form.get()->*c.option)->setValue(true);
    plot(c.file);
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage().toStdString();
    EXPECT_EQ(at(c.black.x(), c.black.y()), QColor(0, 0, 0));
    EXPECT_EQ(at(c.white.x(), c.white.y()), QColor(255, 255, 255));
    EXPECT_EQ(at(5, 1), QColor(0, 0, 0));  // beyond the raster the canvas stays as it was
  }
}

TEST_F(DisplayTest, QuitDuringTheReadLeavesTheCanvasAndDuringThePlotStopsAtTheNextRow) {
  writeFile(file("relief.dat"), "10 20 30 40\n10 20 30 40\n10 20 30 40\n");
  // The click arrives at the first yield of the read.
  QTimer::singleShot(0, form->cmdPlot, [this] { form->cmdPlot->click(); });
  plot("relief.dat");
  EXPECT_EQ(prompter.lastMessage(), "Reading/Plotting Cancelled!");
  EXPECT_EQ(form->cmdPlot->text(), "&Plot");
  EXPECT_FALSE(state.raster.raster_valid);
  EXPECT_EQ(at(1, 1), QColor(0, 0, 0));
  EXPECT_EQ(form->txtMinVal->text(), "Minimum");

  // Now during the drawing: after row 1 is drawn, at the yield before row 2.
  prompter.clear();
  QTimer quit;
  QObject::connect(&quit, &QTimer::timeout, [this, &quit] {
    if (form->cmdPlot->text() == "&Quit Plot" && form->txtMouseY->text() == "2") {
      quit.stop();
      form->cmdPlot->click();
    }
  });
  quit.start(0);
  plot("relief.dat");
  EXPECT_EQ(prompter.lastMessage(), "Reading/Plotting Cancelled!");
  EXPECT_EQ(at(1, 1), entry(2));
  EXPECT_EQ(at(1, 2), QColor(0, 0, 0));
  EXPECT_EQ(form->cmdPlot->text(), "&Plot");
}

TEST_F(DisplayTest, BadRastersStopWithTheReadMessageAndDrawNothing) {
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    const char* message;  // nullptr: none
  };
  const Case cases[] = {
      {"shorter than its counts", "uparea.out", "HEAD!\x01\x02", kMsgBadRaster},
      {"missing", "cell.out", "", kMsgBadRaster},
      {"all zeros", "zeros.dat", "0 0 0 0\n0 0 0 0\n0 0 0 0\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompter.clear();
    if (!c.bytes.empty()) writeFile(file(c.file), c.bytes);
    plot(c.file);
    if (c.message) {
      ASSERT_EQ(prompter.messages().size(), 1u);
      // The fixed text, then the file it is about.
      EXPECT_EQ(prompter.lastMessage(), QString(c.message) + "\n" + file(c.file));
    } else {
      EXPECT_TRUE(prompter.messages().empty());
    }
    EXPECT_EQ(form->cmdPlot->text(), "&Plot");
    EXPECT_EQ(at(1, 1), QColor(0, 0, 0));
  }
  writeFile(file("one.dat"), "7 7 7 7\n7 7 7 7\n7 7 7 7\n");
  plot("one.dat");
  EXPECT_EQ(at(4, 3), entry(2));
}

// Grid of txtTorvapix 10 at magnification 2 from (2, 2) on 50 x 40 rasters.
TEST_F(DisplayTest, GridOverlayLinesColoursAndPlanes) {
  ProjectSpec spec;
  spec.rows = "40";
  spec.cols = "50";
  spec.flowgraf = false;
  QDir().mkpath(tmp.filePath("Grid"));
  writeFile(tmp.filePath("Grid/flowgraf.rpt"), "2 2\n");
  open("Grid", spec);
  ASSERT_EQ(state.raster.num_cols, 50);
  prompter.queueInput("2");
  form->chkMagnify->setValue(CheckBox::Checked);
  form->txtTorvapix->setText("10");
  prompter.clear();

  form->chkGrid->setValue(CheckBox::Checked);
  EXPECT_TRUE(form->fraGrid->isVisible());
  EXPECT_EQ(form->fraGrid->pos(), QPoint(10, 10));
  form->optGrdWhite->setValue(true);
  form->cmdGrdDraw->click();
  EXPECT_FALSE(form->fraGrid->isVisible());
  EXPECT_EQ(form->chkGrid->value(), CheckBox::Unchecked);
  const QColor white(255, 255, 255), black(0, 0, 0);
  for (int x : {3, 23, 43, 63, 83}) {
    EXPECT_EQ(at(x, 3), white) << x;
    EXPECT_EQ(at(x, 80), white) << x;
    EXPECT_EQ(at(x, 81), black) << x;
  }
  for (int y : {3, 23, 43, 63}) {
    EXPECT_EQ(at(100, y), white) << y;
    EXPECT_EQ(at(101, y), black) << y;
    EXPECT_EQ(at(2, y), black) << y;
  }
  EXPECT_EQ(at(103, 3), black);  // no line past the edge
  EXPECT_EQ(at(50, 83), black);
  EXPECT_EQ(at(4, 4), black);

  // Graphics plane, colour from the bar: Clear removes it, not the image-plane grid.
  form->chkGrid->setValue(CheckBox::Checked);
  form->optGrdGraph->setValue(true);
  EXPECT_TRUE(form->optGrdClear->isEnabled());
  state.color_index = 37.6;  // the bar's pick, used rounded
  form->optGrdColBar->setValue(true);
  form->txtTorvapix->setText("5");
  form->cmdGrdDraw->click();
  EXPECT_EQ(at(13, 50), entry(38));
  EXPECT_EQ(form->picTemp->canvas().storedImage().pixelColor(13, 50), black);
  form->chkGrid->setValue(CheckBox::Checked);
  form->optGrdClear->setValue(true);
  EXPECT_TRUE(form->optGrdGraph->value());
  EXPECT_EQ(at(13, 50), black);
  EXPECT_EQ(at(23, 50), white);
  form->cmdGrdCancel->click();
  EXPECT_TRUE(form->picTemp->canvas().persistent());

  // A step of 0 or less draws nothing and returns.
  form->txtTorvapix->setText("0");
  form->chkGrid->setValue(CheckBox::Checked);
  form->cmdGrdDraw->click();
  form->txtTorvapix->setText("");
  prompter.clear();
  form->chkGrid->setValue(CheckBox::Checked);
  EXPECT_EQ(prompter.lastMessage(), "Must Enter Number of Pixels per Kalvor Grid to Continue! ");
  EXPECT_FALSE(form->fraGrid->isVisible());
}

TEST_F(DisplayTest, SaveLoadPrintAndClipboard) {
  writeFile(file("relief.dat"), "10 20 30 40\n10 20 30 40\n10 20 30 40\n");
  plot("relief.dat");
  form->cmdSaveBMP->click();
  EXPECT_EQ(form->txtFilename->text(), file("relief.bmp"));
  ASSERT_TRUE(QFileInfo::exists(file("relief.bmp")));
  EXPECT_TRUE(prompter.messages().empty());
  const qint64 saved_size = QFileInfo(file("relief.bmp")).size();

  // A second save asks; No leaves the file as it was.
  form->picTemp->canvas().box(0, 0, 600, 600, QColor(9, 9, 9));
  prompter.queueAnswer(Answer::No);
  form->cmdSaveBMP->click();
  EXPECT_EQ(prompter.lastMessage(), "Overwrite: " + file("relief.bmp"));
  EXPECT_EQ(prompter.messages().back().icon, Icon::Question);

  // Loading it back restores the plot; the canvas takes the picture's size.
  form->cmdLoadBMP->click();
  EXPECT_EQ(at(1, 1), entry(2));
  EXPECT_EQ(form->picTemp->size(), QImage(file("relief.bmp")).size());
  EXPECT_EQ(QFileInfo(file("relief.bmp")).size(), saved_size);

  // Names with no extension and with a dot only in a directory.
  for (auto [typed, written] : {std::pair{"plain", "plain.bmp"}, {"my.dir/relief", "my.bmp"}}) {
    QDir(dir).mkdir("my.dir");
    form->txtFilename->setText(file(typed));
    form->cmdSaveBMP->click();
    EXPECT_EQ(form->txtFilename->text(), file(written));
    EXPECT_TRUE(QFileInfo::exists(file(written))) << written;
  }

  // Failures: a save into a missing directory, loads of a non-BMP name, a missing file and a
  // file that is no picture. The picture stays as it was.
  prompter.clear();
  form->txtFilename->setText(file("missing/relief.out"));
  form->cmdSaveBMP->click();
  EXPECT_EQ(prompter.lastMessage(), "Error --- Invalid Path\\Filename!");
  EXPECT_EQ(form->txtFilename->text(), file("missing/relief.bmp"));
  writeFile(file("junk.bmp"), "BMnot really");
  const std::pair<QString, QString> loads[] = {
      {file("relief.Bmp"), "Selected File Is Not A BMP!"},
      {file("gone.bmp"), "Error --- " + file("gone.bmp") + " is missing or not a picture!"},
      {file("junk.bmp"), "Error --- " + file("junk.bmp") + " is missing or not a picture!"},
  };
  for (const auto& [name, message] : loads) {
    form->txtFilename->setText(name);
    form->cmdLoadBMP->click();
    EXPECT_EQ(prompter.lastMessage(), message);
    EXPECT_EQ(at(1, 1), entry(2));
  }

  // Printing through the print dialog to a PDF file; a cancelled dialog prints nothing.
  const QString pdf = tmp.filePath("picture.pdf");
  prompter.queuePrinterChoice(false);
  form->cmdPrint->click();
  EXPECT_FALSE(QFileInfo::exists(pdf));
  prompter.queuePrinterChoice(true, pdf);
  form->cmdPrint->click();
  QFile printed(pdf);
  ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
  EXPECT_EQ(printed.read(5), "%PDF-");
  EXPECT_GT(printed.size(), 500);

  form->cmdClip->click();
  const QImage clip = QApplication::clipboard()->image();
  ASSERT_FALSE(clip.isNull());
  EXPECT_EQ(clip.size(), form->picTemp->size());
  EXPECT_EQ(clip.pixelColor(1, 1), entry(2));
}

TEST_F(DisplayTest, DemonstrationShowsEachPictureInOrderAndQuitStopsIt) {
  const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
  for (int i = 0; i < 3; ++i) {
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(colours[i]);
    ASSERT_TRUE(img.save(dir + QString("/slide%1.bmp").arg(i + 1), "BMP"));
  }
  writeFile(file("demo.inp"), "3, 2, 0.15\nslide1.bmp\nslide2.bmp\n\"slide3.bmp\"\n");
  std::vector<QColor> shown;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const QColor c = at(5, 5);
    if (c != QColor(0, 0, 0) && (shown.empty() || shown.back() != c)) shown.push_back(c);
  });
  watch.start(0);
  prompter.queueInput(dir);
  QElapsedTimer clock;
  clock.start();
  form->cmdDemo->click();
  const double seconds = clock.elapsed() / 1000.0;
  EXPECT_EQ(prompter.inputs().at(0).prompt, "Enter Path to DEMO.INP and Demo files");
  EXPECT_EQ(prompter.inputs().at(0).default_text, QString::fromStdString(state.raster.work_dir));
  EXPECT_EQ(prompter.messages().at(0).text, "Click OK to begin Demonstration");
  EXPECT_EQ(prompter.messages().at(0).icon, Icon::None);
  const std::vector<QColor> order = {colours[0], colours[1], colours[2],
                                     colours[0], colours[1], colours[2]};
  EXPECT_EQ(shown, order);
  EXPECT_GE(seconds, 6 * 0.15);
  EXPECT_EQ(form->cmdDemo->text(), "&Demo");

  // Quit during the first wait: no second picture.
  shown.clear();
  prompter.clear();
  form->picTemp->canvas().clearPicture();
  QTimer::singleShot(50, form->cmdDemo, [this] { form->cmdDemo->click(); });
  prompter.queueInput(dir);
  form->cmdDemo->click();
  EXPECT_EQ(shown, std::vector<QColor>{colours[0]});
  EXPECT_EQ(prompter.lastMessage(), "Demonstration Cancelled!");
  EXPECT_EQ(form->cmdDemo->text(), "&Demo");

  // A picture that cannot be loaded is skipped with a message; bad answers and scripts.
  prompter.clear();
  writeFile(file("demo.inp"), "2, 1, 0\nnone.bmp\nslide2.bmp\n");
  prompter.queueInput(dir);
  form->cmdDemo->click();
  EXPECT_EQ(prompter.messages().at(1).text, "Error --- Demonstration picture " + file("none.bmp") +
                                                " is missing or not a picture!");
  EXPECT_EQ(at(5, 5), colours[1]);
  prompter.queueInput("");
  form->cmdDemo->click();
  EXPECT_EQ(prompter.lastMessage(), "Invalid entry or Action Cancelled!");
  prompter.queueInput(tmp.filePath("nowhere"));
  form->cmdDemo->click();
  EXPECT_EQ(prompter.lastMessage(), "Error --- Invalid Entry or File not found !");
  EXPECT_EQ(form->cmdDemo->text(), "&Demo");
}

TEST_F(DisplayTest, ColourBarPressPicksTheEntry) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(37.6 * form->picBar->width() / 256.0 - 1, 5),
                    QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form->picBar, &press);
  EXPECT_NEAR(state.color_index, 37.6, 0.01);
  // The network in the bar's colour; the navigation bars show their values.
  form->hsbCol->setMaximum(50);
  form->hsbRow->setMaximum(50);
  form->hsbCol->setValue(7);
  form->hsbRow->setValue(9);
  EXPECT_EQ(form->txtTorvaX->text(), "7");
  EXPECT_EQ(form->txtTorvaY->text(), "9");
  writeFile(file("netw.dat"), "0 1 2 3\n0 0 0 0\n0 0 0 0\n");
  form->optNetColor->setValue(true);
  plot("netw.dat");
  EXPECT_EQ(at(2, 1), entry(38));
  EXPECT_EQ(at(4, 1), entry(38));
}

}  // namespace
}  // namespace rillview

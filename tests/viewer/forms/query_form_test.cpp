// Clicks on the plot of the sample projects: every mode of the click dispatcher, the trace with
// its shading, area and subset, subarea pictures, grid-cell selection, pad and information, the
// close-up, the reach network and network code edits.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "../qt_test_app.h"
#include "forms/main_form.h"
#include "project_fixture.h"
#include "raster/magnification.h"
#include "raster/raster_access.h"
#include "toolkit/scripted_prompter.h"

// Failures show the texts of messages.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace rillview {
namespace {

using testing::copyProject;
using testing::kSamples;
using testing::readAll;

// Channel 48 of the amorphous sample: the raster (107, 100) lies in its source area 481; the
// channel runs from (116, 102) down to (141, 83). Kalvor_Cell.dat gives its three areas 127.98,
// 183.06 and 182.25 ha; Kalvor_Reach.dat its total 493.29 ha.
constexpr int kSubareaRow = 107, kSubareaCol = 100;
constexpr int kChannelDownRow = 141, kChannelDownCol = 83;

class QueryFormTest : public ::testing::Test {
 protected:
  void open(const char* sample) {
    const QString from = kSamples + sample;
    if (!QFileInfo::exists(from + "/karvencnt.inp")) GTEST_SKIP() << "no sample project";
    ASSERT_TRUE(tmp.isValid());
    dir = tmp.filePath(QString("%1-%2").arg(sample).arg(++opened));
    ASSERT_TRUE(copyProject(from, dir));
    state.screen_class = kScreen1024;
    state.raster.work_dir = dir.toStdString() + "/";
    form = std::make_unique<MainForm>(state, prompter);
    form->Form_Load();
    ASSERT_EQ(state.load_failed, 0);
    form->resize(1024, 768);
    form->show();
    prompter.clear();
  }
  // The square-cell modes with 10 rasters per grid-cell side.
  void squareCells(bool contrib, bool plot_cell) {
    form->chkAmorph->setValue(CheckBox::Unchecked);
    form->chkContrib->setValue(contrib ? CheckBox::Checked : CheckBox::Unchecked);
    form->txtTorvapix->setText("10");
    form->chkTorvaSelect->setValue(plot_cell ? CheckBox::Checked : CheckBox::Unchecked);
  }
  // A real mouse press on the first pixel of raster (col, row) of the canvas.
  void press(int col, int row) {
    const double m = state.magnify;
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(m * (col - 1) + 0.5, m * (row - 1) + 0.5),
                  QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->picTemp, &e);
  }
  void move(double x, double y) {
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), QPointF(), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(form->picTemp, &e);
  }
  // The upslope count of uparea.out, read on its own.
  std::int32_t upslope(int col, int row) const {
    return getvalrec(state.raster.work_dir + "uparea.out", firstbyte(state.raster, row, col, false),
                     false)
        .value_or(-1);
  }
  QColor shade() const { return state.palette.color(static_cast<int>(state.trace_colour)); }
  std::vector<QString> messages() const {
    std::vector<QString> out;
    for (const ShownMessage& m : prompter.messages()) out.push_back(m.text);
    return out;
  }
  CheckBox* padBox(int k) const {
    CheckBox* const pad[] = {form->Check1, form->Check2, form->Check3, form->Check4, form->Check5,
                             form->Check6, form->Check7, form->Check8, form->Check9};
    return pad[k - 1];
  }
  bool informationHas(const std::string& line) const {
    for (const std::string& l : form->informationLines()) {
      if (l == line) return true;
    }
    return false;
  }

  QTemporaryDir tmp;
  int opened = 0;
  QString dir;
  ViewerState state;
  ScriptedPrompter prompter;
  std::unique_ptr<MainForm> form;
};

TEST_F(QueryFormTest, TraceFromTheClickedRasterCountsItsUpslopeAreaAndCaptionsTheArea) {
  open("jacksboro-grid");
  const QStringList files = QDir(dir).entryList(QDir::Files);
  squareCells(true, false);
  state.color_index = 100;
  struct Case {
    const char* name;
    int col, row;
  };
  // The outlet of the whole watershed, an inner raster and one into which nothing drains.
  const Case cases[] = {{"outlet", 1, 128}, {"inner", 1, 77}, {"headwater", 100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompter.clear();
    press(c.col, c.row);
    const std::int32_t count = upslope(c.col, c.row);
    ASSERT_GT(count, 0);
    ASSERT_EQ(static_cast<std::int32_t>(state.trace_queue.size()), count);
    EXPECT_EQ(state.trace_queue.front(),
              (TraceEntry{static_cast<std::int16_t>(c.col), static_cast<std::int16_t>(c.row)}));
    EXPECT_EQ(form->txtMouseX->text(), QString::number(c.col));
    EXPECT_EQ(form->txtMouseY->text(), QString::number(c.row));
    // No question ends the trace: the Save Area button offers the save until the next trace.
    EXPECT_TRUE(prompter.inputs().empty());
    ASSERT_TRUE(form->cmdSaveShade->isEnabled());
    form->cmdSaveShade->click();  // declined: no answer
    ASSERT_EQ(prompter.inputs().size(), 1u);
    EXPECT_EQ(prompter.inputs()[0].prompt, "Enter Filename to save shaded area of " +
                                               QString::number(count) +
                                               " rasters. Otherwise, press Cancel to continue");
    EXPECT_EQ(prompter.inputs()[0].title, "Save Shaded Area");
    EXPECT_TRUE(form->cmdSaveShade->isEnabled());
    // 90 m rasters: 0.81 ha each.
    EXPECT_EQ(form->chkContrib->text(),
              "Cont. Area (h) = " + QString::number(count * 0.81, 'g', 12));
    for (const TraceEntry& e : state.trace_queue) {
      ASSERT_EQ(form->picTemp->pixelAt(e.col, e.row), shade()) << e.col << "," << e.row;
    }
    EXPECT_TRUE(messages().empty());
  }
  // Declining the offer wrote no file.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), files);
}

TEST_F(QueryFormTest, ATraceOverAPlotChangesEveryPixelOfEveryTracedRaster) {
  struct Case {
    const char* name;
    const char* factor;
  };
  const Case cases[] = {{"one", "1"}, {"two", "2"}, {"three", "3"}, {"a quarter", "1/4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open("jacksboro-grid");
    prompter.queueInput(c.factor);
    form->chkMagnify->setValue(CheckBox::Checked);
    form->txtFilename->setText(dir + "/relief.out");
    form->cmdPlot->click();
    squareCells(true, false);
    state.color_index = 100;      // the last plotted colour does not shade the trace
    form->pressRaster({1, 128});  // the outlet of the whole watershed
    ASSERT_GT(state.trace_queue.size(), 10000u);
    EXPECT_EQ(shade(), QColor(255, 255, 255));
    const double m = state.magnify;
    const int side = pixels_per_raster(m);
    std::size_t changed = 0;
    for (const TraceEntry& e : state.trace_queue) {
      const int x = raster_pixel(e.col, m), y = raster_pixel(e.row, m);
      for (int dy = 0; dy < side; ++dy)
        for (int dx = 0; dx < side; ++dx)
          changed += form->picTemp->pixelAt(x + dx, y + dy) == shade() ? 1 : 0;
    }
    EXPECT_EQ(changed, state.trace_queue.size() * side * side);
    EXPECT_TRUE(messages().empty());
  }
  // A colour picked on the bar shades the next trace.
  QMouseEvent bar(QEvent::MouseButtonPress, QPointF(40.5, 5), QPointF(), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form->picBar, &bar);
  const double picked = state.trace_colour;
  EXPECT_NE(picked, kTraceHighlight);
  form->pressRaster({100, 100});
  EXPECT_EQ(
      form->picTemp->pixelAt(raster_pixel(100, state.magnify), raster_pixel(100, state.magnify)),
      state.palette.color(static_cast<int>(std::lround(picked))));
}

TEST_F(QueryFormTest, AmorphousModesLookUpTheSubareaTraceItAndShowOrDrawIt) {
  struct Case {
    const char* name;
    bool contrib, shading;
    bool traced, drawn, informed;
  };
  const Case cases[] = {
      {"information without a trace", true, false, false, false, true},
      {"trace and information", true, true, true, false, true},
      {"trace and subarea drawing", false, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open("jacksboro-amorph");
    state.color_index = 100;
    form->chkAmorph->setValue(CheckBox::Checked);
    form->chkContrib->setValue(c.contrib ? CheckBox::Checked : CheckBox::Unchecked);
    form->chkShading->setValue(c.shading ? CheckBox::Checked : CheckBox::Unchecked);
    const QImage before = form->picTemp->canvas().storedImage();
    press(kSubareaCol, kSubareaRow);
    EXPECT_TRUE(messages().empty()) << prompter.lastMessage().toStdString();
    EXPECT_EQ(!state.trace_queue.empty(), c.traced);
    EXPECT_EQ(form->picTemp->canvas().storedImage() != before, c.traced);
    EXPECT_EQ(form->picAmorp->isVisible(), c.drawn);
    EXPECT_EQ(state.current_picture, c.drawn ? Picture::amorph : Picture::temp);
    EXPECT_EQ(state.cur_chindex, 48);
    if (c.traced) {
      // From the channel's downstream end, within the channel's own subarea: the rasters of its
      // three cells in Kalvor_Cell.dat.
      EXPECT_EQ(state.trace_queue.front(), (TraceEntry{kChannelDownCol, kChannelDownRow}));
      EXPECT_EQ(form->txtMouseX->text(), QString::number(kChannelDownCol));
      EXPECT_EQ(state.trace_queue.size(), 158u + 226u + 225u);
    }
    ASSERT_TRUE(form->picAmorpInfo->isVisible());
    const char* title = c.drawn ? "  Kalvor Amorphous Cell Information:"
                                : "  Kalvor Amorphous Subarea Information:";
    EXPECT_EQ(form->informationLines().front(), title);
    EXPECT_TRUE(informationHas("  Local Drainage Area(h): 493.3"));
    EXPECT_TRUE(informationHas("  Total Drainage Area(h): 493.29"));
    if (c.informed) {
      EXPECT_EQ(form->chkContrib->text(), "Local Area (h) = 493.3");
    }
  }
}

TEST_F(QueryFormTest, SubareaDrawingShowsColouredArrowsAndItsButtonsSaveHideAndReturn) {
  open("jacksboro-amorph");
  form->chkAmorph->setValue(CheckBox::Checked);
  form->chkContrib->setValue(CheckBox::Unchecked);
  press(kSubareaCol, kSubareaRow);
  ASSERT_TRUE(form->picAmorp->isVisible());
  EXPECT_EQ(form->hsbScrollLR->maximum(), 1500);
  const QImage drawn = form->picAmorp->canvas().storedImage();
  int red = 0, green = 0, blue = 0, yellow = 0;
  for (int y = 35; y < drawn.height(); ++y) {
    for (int x = 10; x < drawn.width(); ++x) {
      const QRgb p = drawn.pixel(x, y);
      red += p == qRgb(255, 0, 0);
      green += p == qRgb(0, 175, 0);
      blue += p == qRgb(0, 175, 175);
      yellow += p == qRgb(255, 255, 0);
    }
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(green, 0);
  EXPECT_GT(blue, 0);
  EXPECT_GT(yellow, 0);
  EXPECT_EQ(drawn.pixel(10, 35), qRgb(127, 127, 127));  // the grid's corner

  // Save under an existing name: No keeps the file, Yes replaces it with the information box.
  const QString name = tmp.filePath("info.bmp");
  {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
  }
  form->txtFilename->setText(name);
  prompter.queueAnswer(Answer::No);
  form->cmdAmorpInfoSave->click();
  EXPECT_EQ(readAll(name), "keep");
  EXPECT_EQ(prompter.lastMessage(), "Overwrite: " + name);
  form->cmdAmorpInfoSave->click();
  EXPECT_EQ(QImage(name).size(), form->picAmorpInfo->size());
  form->cmdAmorpInfoHide->click();
  EXPECT_FALSE(form->picAmorpInfo->isVisible());
  form->cmdAmorpReturn->click();
  EXPECT_FALSE(form->picAmorp->isVisible());
  EXPECT_EQ(state.current_picture, Picture::temp);
  EXPECT_EQ(form->hsbScrollLR->maximum(), form->picTemp->width() - form->picPlot->width());
}

TEST_F(QueryFormTest, SquareCellModesSelectACellForTheCloseUpOrShowItsInformation) {
  open("jacksboro-grid");
  // Grid cell 1 of flowgraf.rpt: grid row 1, column 8; the grid starts at row 95, column 1.
  squareCells(false, false);
  move(75, 99);  // raster (75, 99): the read-out follows the pointer into cell (8, 1)
  EXPECT_EQ(form->txtTorvaX->text(), "8");
  EXPECT_EQ(form->txtTorvaY->text(), "1");
  press(75, 99);
  ASSERT_TRUE(form->picAmorpInfo->isVisible());
  // The three tables' values of cell 1: elevation and aspect as integers, the slope as a number.
  EXPECT_EQ(form->informationLines(),
            (std::vector<std::string>{
                "   Kalvor Grid Cell Information", "   -----------------------------------------",
                "   Cell ID: 1", "      Local Drainage Area(h): 33.21",
                "      Total Drainage Area(h): 33.21", "      Cell Elevation(m): 698",
                "      Cell Aspect(deg): 162", " ", "      Receiving Cell ID: 12",
                "      Reach Length(m): 434.6", "      Reach Slope(m/m) : 0.3199",
                "      Reach Outlet Elevation(m): 595.00"}));
  EXPECT_EQ(form->chkContrib->text(), "Cont. Area (h) = 33.21");
  EXPECT_TRUE(state.trace_queue.empty());

  // With "Plot Cell" the press picks the cell and draws its close-up.
  form->chkTorvaSelect->setValue(CheckBox::Checked);
  EXPECT_EQ(state.current_picture, Picture::torva);
  prompter.clear();
  press(80, 104);  // the cell's last raster is given the next cell, (9, 2)
  EXPECT_EQ(form->txtTorvaX->text(), "9");
  EXPECT_EQ(form->txtTorvaY->text(), "2");
  EXPECT_EQ(form->hsbCol->value(), 9);
  EXPECT_EQ(form->hsbRow->value(), 2);
  ASSERT_TRUE(form->picTorva->isVisible());
  EXPECT_EQ(state.color_index, 255);
  // The raster grid of the close-up: 1024 class, S = 580 from x = 200, 58 pixels per raster.
  const QImage closeup = form->picTorva->canvas().storedImage();
  EXPECT_EQ(closeup.pixel(200, 300), qRgb(255, 255, 255));
  EXPECT_EQ(closeup.pixel(258, 300), qRgb(255, 255, 255));
  int yellow = 0;
  for (int y = 20; y <= 600; ++y) {
    for (int x = 200; x <= 780; ++x) yellow += closeup.pixel(x, y) == qRgb(255, 255, 0);
  }
  EXPECT_GT(yellow, 0);  // the flow path
  EXPECT_TRUE(messages().empty()) << prompter.lastMessage().toStdString();
  form->cmdTorvaReturn->click();
  EXPECT_FALSE(form->picTorva->isVisible());
  EXPECT_EQ(state.current_picture, Picture::temp);
}

TEST_F(QueryFormTest, NetworkCodeEditWritesTheTracedRecordsAndCopiesTheCodeFile) {
  open("jacksboro-amorph");
  const QByteArray original = readAll(dir + "/ntgcod.dat");
  ASSERT_EQ(original.size(), 3 * 344 * 403);
  form->chkAmorph->setValue(CheckBox::Unchecked);
  form->chkContrib->setValue(CheckBox::Unchecked);
  // 0 and 7 ask again; 3 is taken and switches the amorphous mode and Cont. Area on.
  for (const char* answer : {"0", "7", "3"}) prompter.queueInput(answer);
  form->chkCSAMSCL->setValue(CheckBox::Checked);
  ASSERT_EQ(prompter.inputs().size(), 3u);
  EXPECT_EQ(prompter.inputs()[0].prompt, "Enter new code 1-5 and click on subwatershed to change");
  EXPECT_EQ(prompter.inputs()[0].title, "NTGCOD.INP change");
  EXPECT_EQ(prompter.inputs()[0].default_text, "1");
  EXPECT_EQ(state.raster.new_code, '3');
  EXPECT_EQ(form->chkAmorph->value(), CheckBox::Checked);
  EXPECT_EQ(form->chkContrib->value(), CheckBox::Checked);

  press(kSubareaCol, kSubareaRow);
  ASSERT_EQ(state.trace_queue.size(), 158u + 226u + 225u);
  QByteArray expected = original;
  for (const TraceEntry& e : state.trace_queue) expected[3 * ((e.row - 1) * 403 + e.col - 1)] = '3';
  const QByteArray written = readAll(dir + "/ntgcod.dat");
  EXPECT_EQ(written, expected);
  EXPECT_NE(written, original);
  EXPECT_EQ(readAll(dir + "/ntgcod.inp"), written);
  EXPECT_EQ(form->chkCSAMSCL->value(), CheckBox::Unchecked);
  EXPECT_TRUE(informationHas("  Sub Area: 48"));

  // One click only: the next one writes nothing.
  press(kSubareaCol, kSubareaRow);
  EXPECT_EQ(readAll(dir + "/ntgcod.dat"), written);
}

TEST_F(QueryFormTest, NetworkCodeAnswersRoundOrCancel) {
  open("jacksboro-amorph");
  struct Case {
    const char* name;
    const char* answer;
    char code;  // 0: cancelled
  };
  const Case cases[] = {{"a half goes to even", "2.5", '2'},
                        {"rounded", "4.6", '5'},
                        {"cancel", "", 0},
                        {"not a number", "x", 0},
                        {"beyond a byte", "256", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompter.clear();
    state.raster.new_code = '1';
    prompter.queueInput(c.answer);
    form->chkCSAMSCL->setValue(CheckBox::Checked);
    if (c.code) {
      EXPECT_EQ(state.raster.new_code, c.code);
      EXPECT_EQ(form->chkCSAMSCL->value(), CheckBox::Checked);
      form->chkCSAMSCL->setValue(CheckBox::Unchecked);
    } else {
      EXPECT_EQ(state.raster.new_code, '1');
      EXPECT_EQ(messages(), std::vector<QString>{"Action Cancelled"});
      EXPECT_EQ(prompter.messages().back().icon, Icon::Warning);
      EXPECT_EQ(form->chkCSAMSCL->value(), CheckBox::Unchecked);
    }
  }
}

TEST_F(QueryFormTest, ClicksOutsideTheWatershedOrTheRasterAndMissingTables) {
  open("jacksboro-amorph");
  const QByteArray codes = readAll(dir + "/ntgcod.dat");
  QFile::remove(dir + "/ntgcod.inp");
  prompter.queueInput("4");
  form->chkCSAMSCL->setValue(CheckBox::Checked);
  const QString caption = form->chkContrib->text();
  press(1, 1);  // subwta.out holds 0 there: no channel
  EXPECT_EQ(messages(), (std::vector<QString>{
                            "Channel index not found in NETW.TAB",
                            "Error Reading Netw.Tab File - Clicked Outside Watershed or Possible "
                            "Improper Magnification Factor"}));
  EXPECT_EQ(form->chkContrib->text(), caption);
  EXPECT_EQ(readAll(dir + "/ntgcod.dat"), codes);
  EXPECT_EQ(readAll(dir + "/ntgcod.inp"), codes);  // still copied at the end of the click
  EXPECT_EQ(form->chkCSAMSCL->value(), CheckBox::Unchecked);

  // Beyond the last column and row the amorphous lookup is outside the watershed as well.
  prompter.clear();
  press(500, 400);
  ASSERT_FALSE(messages().empty());
  EXPECT_EQ(messages().back(),
            "Error Reading Netw.Tab File - Clicked Outside Watershed or Possible Improper "
            "Magnification Factor");

  // A trace from a press beyond the raster starts on its last column and row.
  form->chkAmorph->setValue(CheckBox::Unchecked);
  form->chkContrib->setValue(CheckBox::Checked);
  prompter.clear();
  press(500, 400);
  EXPECT_EQ(form->txtMouseX->text(), "500");
  ASSERT_FALSE(state.trace_queue.empty());
  EXPECT_EQ(state.trace_queue.front(), (TraceEntry{403, 344}));

  // Tables missing or cut short: the grid-cell information warns or stays away, the captions
  // keep their text, nothing is written.
  open("jacksboro-grid");
  squareCells(false, false);
  const QString kept = form->chkContrib->text();
  QFile::remove(dir + "/Kalvor_Reach.dat");
  form->txtTorvaX->setText("8");
  form->txtTorvaY->setText("1");
  press(75, 99);
  EXPECT_EQ(messages(),
            std::vector<QString>{"Error --- " + dir + "/Kalvor_Reach.dat could not be read!"});
  EXPECT_FALSE(form->picAmorpInfo->isVisible());
  EXPECT_EQ(form->chkContrib->text(), kept);
  QFile cut(dir + "/flowgraf.rpt");
  ASSERT_TRUE(cut.resize(40));
  prompter.clear();
  form->chkTorvaSelect->setValue(CheckBox::Checked);
  form->cmdTorva->setEnabled(true);
  form->txtTorvaX->setText("40");
  form->txtTorvaY->setText("30");
  form->cmdTorva->click();  // no record: the grid and rasters only
  EXPECT_TRUE(messages().empty()) << prompter.lastMessage().toStdString();
  form->txtTorvapix->setText("");
  form->cmdTorva->click();
  EXPECT_EQ(messages(), std::vector<QString>{"Must Enter Number of Pixels per Kalvor Grid to "
                                             "Continue! "});
}

TEST_F(QueryFormTest, PadTextBoxesAndScrollBarsMoveTheChosenCell) {
  open("jacksboro-grid");
  // The first switch into Plot Cell keeps the cell typed before it.
  form->txtTorvaX->setText("5");
  form->txtTorvaY->setText("7");
  squareCells(false, true);
  EXPECT_EQ(form->txtTorvaX->text(), "5");
  EXPECT_EQ(form->txtTorvaY->text(), "7");
  EXPECT_EQ(form->hsbCol->value(), 5);
  EXPECT_EQ(form->hsbRow->value(), 7);
  EXPECT_TRUE(form->Check1->isVisible());
  EXPECT_EQ(form->hsbCol->maximum(), 403);
  EXPECT_EQ(form->hsbRow->maximum(), 344);
  struct Case {
    const char* name;
    int box;
    const char* x;
    const char* y;
    QString to_x, to_y;
  };
  const Case cases[] = {
      {"up-left at the corner stays", 1, "1", "1", "1", "1"},
      {"up-right", 3, "1", "5", "2", "4"},
      {"down", 8, "8", "1", "8", "2"},
      {"right at the bar's end stays", 6, "403", "3", "403", "3"},
      {"left", 4, "8", "1", "7", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->txtTorvaX->setText(c.x);
    form->txtTorvaY->setText(c.y);
    form->picTorva->canvas().clear();
    padBox(c.box)->setValue(CheckBox::Checked);
    EXPECT_EQ(form->txtTorvaX->text(), c.to_x);
    EXPECT_EQ(form->txtTorvaY->text(), c.to_y);
    for (int k = 1; k <= 9; ++k)
      EXPECT_EQ(padBox(k)->value(), k == 5 ? CheckBox::Grayed : CheckBox::Unchecked) << k;
    // The close-up of the new cell was drawn: its white raster grid.
    EXPECT_EQ(form->picTorva->canvas().storedImage().pixel(200, 300), qRgb(255, 255, 255));
  }
  form->Check5->setValue(CheckBox::Checked);
  EXPECT_EQ(form->Check5->value(), CheckBox::Grayed);

  // A typed column beyond the bar's maximum becomes that maximum; the bars echo the boxes.
  form->txtTorvaX->setText("999");
  form->txtTorvaX_LostFocus();
  EXPECT_EQ(form->txtTorvaX->text(), "403");
  EXPECT_EQ(form->hsbCol->value(), 403);
  form->hsbRow->setValue(7);
  EXPECT_EQ(form->txtTorvaY->text(), "7");

  // The cell size from P = 10 and the project's 90 m rasters, with no warning: 10 is the size
  // the project was made with; another size warns; a bad P is put back.
  prompter.clear();
  form->txtTorvapix_LostFocus();
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(form->txtTORVA->text(), "200.151");
  form->txtTorvapix->setText("2");
  form->txtTorvapix_LostFocus();
  EXPECT_EQ(messages(),
            std::vector<QString>{"Warning --- Pixel size differs from that in Karvencnt.Inp!"});
  form->txtTorvapix->setText("10");
  prompter.clear();
  form->txtTorvapix->setText("ten");
  form->txtTorvapix_LostFocus();
  EXPECT_EQ(messages(), std::vector<QString>{"Error --- Invalid entry!"});
  EXPECT_EQ(form->txtTorvapix->text(), "10");  // the project's own cell size

  form->chkTorvaSelect->setValue(CheckBox::Unchecked);
  EXPECT_FALSE(form->Check1->isVisible());
  EXPECT_FALSE(form->hsbCol->isVisible());
}

TEST_F(QueryFormTest, ReachNetworkDrawsRedArrowsBetweenCellCentres) {
  open("jacksboro-grid");
  squareCells(false, false);
  EXPECT_TRUE(form->cmdTorva->isEnabled());
  form->cmdTorva->click();
  EXPECT_TRUE(messages().empty()) << prompter.lastMessage().toStdString();
  // Cell 1 (grid row 1, column 8) has its centre at (75, 99) on the canvas at magnification 1.
  EXPECT_EQ(form->picTemp->pixelAt(75, 99), QColor(255, 0, 0));
  int red = 0;
  const QImage canvas = form->picTemp->canvas().storedImage();
  for (int y = 0; y < 345; ++y) {
    for (int x = 0; x < 404; ++x) red += canvas.pixel(x, y) == qRgb(255, 0, 0);
  }
  EXPECT_GT(red, 481 * 5);  // 481 reaches, each a line of about a cell's width
}

}  // namespace
}  // namespace rillview

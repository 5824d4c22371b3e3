/*
 * Drives the welcome window and the main form through their own widgets and checks the texts,
 * geometry, messages and loaded state that result. The fixture ties one ViewerState and one
 * ScriptedPrompter to a Welcome window; its helper types a directory, presses Continue and returns
 * the main form, or null when start-up fails. Tests then read the state object that the forms
 * write to and the warnings that the prompter recorded. Tests that need another screen class or
 * start directory build their own state and window. Projects are written to a temporary directory,
 * apart from the samples generated by the build.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include "../qt_test_app.h"
#include "forms/file_selection.h"
#include "forms/main_form.h"
#include "forms/welcome.h"
#include "project_fixture.h"
#include "raster/messages.h"
#include "toolkit/events.h"
#include "toolkit/scripted_prompter.h"

namespace rillview {
namespace {

using testing::ProjectSpec;
using testing::writeProject;

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    project = tmp.filePath("Basin1");
    // Exit calls this function, so a counter in its place lets a test press Exit and go on
    // running.
    welcome.setEndProgram([this] { ++ended; });
    // 1024 lies above the 1000 pixel limit, so the window falls into screen class 1024. The check
    // of the centred welcome frame relies on this same size.
    welcome.resize(1024, 768);
    welcome.show();
  }
  // GoogleTest runs this before the fixture's members are destroyed, so the main form goes while
  // the state, prompter and welcome window still exist. In tests that never got a main form the
  // pointer is null and delete does nothing.
  void TearDown() override { delete welcome.mainForm(); }

  // Accepts the disclaimer, types dir and presses Continue.
  MainForm* continueOn(const QString& typed) {
    // The button is hidden once the disclaimer is accepted, so a second call in the same test goes
    // straight to the path box.
    if (welcome.cmdDisclaimer->isVisible()) welcome.cmdDisclaimer->click();
    welcome.txtOpenFile->setText(typed);
    welcome.cmdCont->click();
    return welcome.mainForm();
  }
  QString lastMessage() const { return prompter.lastMessage(); }

  QTemporaryDir tmp;
  QString project;
  ViewerState state;
  ScriptedPrompter prompter;
  // Declared after state and prompter because it is built from them: members are constructed in
  // this order and destroyed in reverse, so both outlive the window.
  Welcome welcome{state, prompter};
  int ended = 0;
};

TEST(ScreenClass, FromClientWidth) {
  // Widths on both sides of each limit. A limit belongs to the smaller class: 1000 still gives 800
  // and 1001 gives 1024, while 700 gives 640 and 701 gives 800.
  const std::pair<int, int> cases[] = {{1280, 1024}, {1001, 1024}, {1000, 800},
                                       {701, 800},   {700, 640},   {320, 640}};
  for (auto [width, cls] : cases) EXPECT_EQ(screenClassForWidth(width), cls) << width;
}

TEST(FileSelection, ChosenFileJoinsItsDirectory) {
  // The root already ends in a separator, as does "/dir/" below, and neither may get a second one.
  EXPECT_EQ(joinDirFile("/", "name.dat"), "/name.dat");
  EXPECT_EQ(joinDirFile("/dir", "name.dat"), "/dir/name.dat");
  EXPECT_EQ(joinDirFile("/dir/", "name.dat"), "/dir/name.dat");
}

TEST_F(FormsTest, DisclaimerFirstThenWelcomeFrame) {
  EXPECT_TRUE(welcome.lblDisclaimer->isVisible());
  EXPECT_FALSE(welcome.fraWelcome->isVisible());
  EXPECT_EQ(state.screen_class, 1024);
  // The frame is 600 by 400, so centring it in the 1024 by 768 window puts its corner at (212,
  // 184).
  EXPECT_EQ(welcome.fraWelcome->pos(), QPoint((1024 - 600) / 2, (768 - 400) / 2));
  EXPECT_EQ(welcome.cboName->count(), 4);
  EXPECT_EQ(welcome.cboName->currentText(), "All files ---- *.*");
  EXPECT_EQ(welcome.filName->pattern(), "*.*");
  welcome.cboName->setCurrentIndex(0);
  // The handler is called by hand, so the check of the pattern holds whether or not an index set
  // in code triggers it.
  welcome.cboName_Click();
  EXPECT_EQ(welcome.filName->pattern(), "*.dat");

  welcome.cmdDisclaimer->click();
  EXPECT_FALSE(welcome.lblDisclaimer->isVisible());
  EXPECT_FALSE(welcome.cmdDisclaimer->isVisible());
  EXPECT_TRUE(welcome.fraWelcome->isVisible());
  EXPECT_FALSE(welcome.fraFiles->isVisible());
  EXPECT_FALSE(welcome.lblWait->isVisible());
  // Accepting the disclaimer copies the path of the directory list into the box, so Continue has a
  // directory even when the user types nothing.
  EXPECT_EQ(welcome.txtOpenFile->text(), welcome.dirName->path());
  welcome.cmdExit->click();
  EXPECT_EQ(ended, 1);
}

TEST_F(FormsTest, StartDirectoryFromCommandLineFillsTheBox) {
  writeProject(project);
  // The fixture's window was already shown in SetUp without a start directory, so this test needs
  // a second window with its own state, set up before its first show.
  ViewerState s;
  Welcome w(s, prompter);
  w.setStartDirectory(project);
  w.resize(800, 600);
  w.show();
  EXPECT_EQ(s.screen_class, 800);
  EXPECT_EQ(w.dirName->path(), project);
  w.cmdDisclaimer->click();
  EXPECT_EQ(w.txtOpenFile->text(), project);
}

TEST_F(FormsTest, BrowsingChoosesTheDirectoryNeverAFile) {
  writeProject(project);
  welcome.cmdDisclaimer->click();
  welcome.cmdBrowse->click();
  EXPECT_TRUE(welcome.fraFiles->isVisible());
  ASSERT_TRUE(welcome.dirName->setPath(project));
  EXPECT_EQ(welcome.txtFName->text(), project);
  welcome.filName->setFileName("flovec.dat");
  // The double click joins the file name to the directory in the name box and closes the frame.
  welcome.filName_DblClick();
  EXPECT_EQ(welcome.txtFName->text(), project + "/flovec.dat");
  EXPECT_FALSE(welcome.fraFiles->isVisible());
  // Opening the frame again and pressing OK hands over the directory alone, although a file was
  // picked just before. The path box names a project directory, not a file.
  welcome.cmdBrowse->click();
  welcome.cmdNameOK->click();
  EXPECT_EQ(welcome.txtOpenFile->text(), project);
  EXPECT_FALSE(welcome.fraFiles->isVisible());

  // A listed sub-directory removed before it is opened: the message, then the root.
  QDir(project).mkdir("Gone");
  // Setting the path again while the new directory exists puts it in the list; the removal below
  // then leaves a stale entry to open.
  ASSERT_TRUE(welcome.dirName->setPath(project));
  auto gone = welcome.dirName->findItems("Gone", Qt::MatchEndsWith);
  ASSERT_EQ(gone.size(), 1);
  QDir(project).rmdir("Gone");
  emit welcome.dirName->itemDoubleClicked(gone.front());
  EXPECT_EQ(lastMessage(), "ERROR - Path " + project + "/GoneNot Found!");
  EXPECT_EQ(welcome.dirName->path(), QDir::rootPath());
  EXPECT_EQ(welcome.txtFName->text(), QDir::rootPath());
}

TEST_F(FormsTest, ContinueWithoutControlFileWarnsAndSecondTrySucceeds) {
  // SetUp only builds the path and nothing has been written there yet, so the control file can't
  // be found.
  EXPECT_EQ(continueOn(project), nullptr);
  ASSERT_EQ(prompter.messages().size(), 1u);
  EXPECT_EQ(lastMessage(),
            "Error --- Too Long or Invalid Path\\Filename or Karvencnt.Inp not found!");
  EXPECT_EQ(prompter.messages()[0].icon, Icon::Warning);
  EXPECT_TRUE(welcome.isVisible());
  // The working directory is set from the typed path even though the attempt failed.
  EXPECT_EQ(state.raster.work_dir, project.toStdString() + "/");

  writeProject(project);
  // Blanks around the path are trimmed before use, and the trimmed text is written back to the
  // box.
  MainForm* main = continueOn("  " + project + "  ");
  ASSERT_NE(main, nullptr);
  // Still the one message from the first attempt: the successful retry adds none.
  EXPECT_EQ(prompter.messages().size(), 1u);
  EXPECT_EQ(welcome.txtOpenFile->text(), project);
  EXPECT_EQ(state.raster.work_dir, project.toStdString() + "/");
  EXPECT_EQ(state.load_failed, 0);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(welcome.isVisible());
  EXPECT_FALSE(busyCursorShown());
}

TEST_F(FormsTest, DirectoryEndingInSeparatorGetsNoSecond) {
  writeProject(project);
  ASSERT_NE(continueOn(project + "/"), nullptr);
  // The working directory ends in exactly one separator, so a file name can be appended to it
  // directly, as the path of flowgraf.rpt shows.
  EXPECT_EQ(state.raster.work_dir, project.toStdString() + "/");
  EXPECT_EQ(state.raster.control_path, project.toStdString() + "/flowgraf.rpt");
}

TEST_F(FormsTest, StartUpFailuresNameTheFileAndKeepTheWelcomeForm) {
  struct Case {
    const char* what;
    ProjectSpec files;
    const char* file;
  };
  ProjectSpec base;
  std::vector<Case> cases;
  // Each case starts from a fresh copy of the valid default project, so a failure can be put down
  // to the change made here.
  auto add = [&](const char* what, auto change, const char* file) {
    ProjectSpec s = base;
    change(s);
    cases.push_back({what, s, file});
  };
  add(
      "netw.tab without -1", [](ProjectSpec& s) { s.netw_terminated = false; }, "netw.tab");
  add(
      "no flowgraf.rpt", [](ProjectSpec& s) { s.flowgraf = false; }, "flowgraf.rpt");
  add(
      "87 items", [](ProjectSpec& s) { s.items = 87; }, "karvencnt.inp");
  add(
      "40000 rows",
      [](ProjectSpec& s) {
        // Beyond 32767, the largest count that the row box of the main form accepts as well. The
        // flow vector file is left out, as loading is expected to stop at the control file.
        s.rows = "40000";
        s.flovec = false;
      },
      "karvencnt.inp");
  add(
      "0 columns", [](ProjectSpec& s) { s.cols = "0"; }, "karvencnt.inp");
  add(
      "negative rows",
      [](ProjectSpec& s) {
        s.rows = "-3";
        s.flovec = false;
      },
      "karvencnt.inp");

  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A directory for each case, case0, case1 and so on, keeps files of an earlier case from
    // making a later one succeed.
    QString dir = tmp.filePath(QString("case%1").arg(n++));
    writeProject(dir, c.files);
    prompter.clear();
    EXPECT_EQ(continueOn(dir), nullptr);
    ASSERT_EQ(prompter.messages().size(), 1u);
    // The wording is the same whether the file is missing or its content is rejected; what the
    // test pins down is the file that gets named.
    EXPECT_EQ(lastMessage(), "Error --- " + dir + "/" + c.file + " not found!");
    EXPECT_EQ(prompter.messages()[0].icon, Icon::Warning);
    EXPECT_EQ(state.load_failed, 1);
    EXPECT_TRUE(welcome.isVisible());
    // The failure path has to take back the wait label and the busy cursor too, or the window
    // would look busy while it waits for another path.
    EXPECT_FALSE(welcome.lblWait->isVisible());
    EXPECT_FALSE(busyCursorShown());
  }
}

TEST_F(FormsTest, BinaryAndEmptyProjectFilesFailCleanly) {
  // The whole project is written again before each damaged file, so the one file spoiled next is
  // the only reason to fail.
  writeProject(project);
  testing::writeFile(project + "/netw.tab", "");
  EXPECT_EQ(continueOn(project), nullptr);
  EXPECT_EQ(lastMessage(), "Error --- " + project + "/netw.tab not found!");

  writeProject(project);
  // The length of 7 is given because the data begins with a zero byte. Without it the string would
  // end there and the file would be empty, which is a different case.
  testing::writeFile(project + "/karvencnt.inp", std::string("\x00\xff\x1a,\"\n\xfe", 7));
  EXPECT_EQ(continueOn(project), nullptr);
  EXPECT_EQ(lastMessage(), "Error --- " + project + "/karvencnt.inp not found!");

  writeProject(project);
  testing::writeFile(project + "/flowgraf.rpt", "abc def\n");
  EXPECT_EQ(continueOn(project), nullptr);
  EXPECT_EQ(lastMessage(), "Error --- " + project + "/flowgraf.rpt not found!");
}

TEST_F(FormsTest, MissingOrBadFlowVectorsWarnButTheMainFormOpens) {
  // The empty entry stands for no flovec.dat at all, not for an empty file; the other has a word
  // where a number is due.
  for (const std::string flovec : {"", "1 2 x 4\n"}) {
    SCOPED_TRACE(flovec);
    ProjectSpec s;
    s.flovec = !flovec.empty();
    writeProject(project, s);
    if (!flovec.empty()) testing::writeFile(project + "/flovec.dat", flovec);
    prompter.clear();
    // A successful start hides the welcome window, so the second pass removes the first main form
    // and shows the window again before pressing Continue.
    delete welcome.mainForm();
    welcome.show();
    MainForm* main = continueOn(project);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(lastMessage(), QString(kMsgBadRaster) + "\n" + project + "/flovec.dat");
    // Unlike the files in the start-up failures above, bad flow vectors don't stop the load. They
    // only leave raster_valid false, and the form opens with a warning.
    EXPECT_EQ(state.load_failed, 0);
    EXPECT_FALSE(state.raster.raster_valid);
    EXPECT_FALSE(busyCursorShown());
  }
}

TEST_F(FormsTest, StartUpReadsTheProjectAndSetsTheStartState) {
  ProjectSpec s;
  // The box shows the trimmed text "6.9", while the count drops the fraction and becomes 6.
  s.rows = "  6.9  ";
  s.cols = "101";
  writeProject(project, s);
  MainForm* m = continueOn(project);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(prompter.messages().empty()) << lastMessage().toStdString();
  const RasterState& r = state.raster;
  EXPECT_EQ(m->txtRows->text(), "6.9");
  EXPECT_EQ(m->txtCols->text(), "101");
  EXPECT_EQ(m->txtTorvameter->text(), "30.5");
  EXPECT_EQ(r.num_rows, 6);
  EXPECT_EQ(r.num_cols, 101);
  // Columns are padded up to a multiple of 4, so 101 becomes 104. The value grid has the padded
  // width; the flow grid keeps the real one.
  EXPECT_EQ(r.padded_cols, 104);
  EXPECT_EQ(r.value_grid.max_col(), 104);
  EXPECT_EQ(r.value_grid.max_row(), 6);
  EXPECT_EQ(r.flow_grid.max_col(), 101);
  // Grids are indexed column first. The fixture's vectors follow 1 + (row + column) % 9: here 107
  // % 9 is 8, giving 9, and at (1, 1) the result is 3.
  EXPECT_EQ(r.flow_grid(101, 6), 1 + (6 + 101) % 9);
  EXPECT_EQ(r.flow_grid(1, 1), 3);
  EXPECT_TRUE(r.raster_valid);
  EXPECT_EQ(m->txtMouseY->text(), "6");  // the last row read
  EXPECT_EQ(state.grid_start_row, 3);
  EXPECT_EQ(state.grid_start_col, 4);
  EXPECT_EQ(state.pixels_per_cell, 1);
  EXPECT_EQ(state.grid_mode, 0);
  EXPECT_EQ(state.magnify, 1);
  EXPECT_EQ(state.current_picture, Picture::temp);
  EXPECT_EQ(m->txtWrkDir->text(), project + "/");
  EXPECT_EQ(m->dirBox2->path(), project + "/");
  EXPECT_EQ(m->cboBox2->count(), 5);
  EXPECT_EQ(m->cboBox2->currentIndex(), 4);
  EXPECT_EQ(m->hsbScrollLR->maximum(), 1500 - 521);
  EXPECT_EQ(m->vsbScrollTB->maximum(), 1500 - 321);
  m->hsbScrollLR->setValue(40);
  m->vsbScrollTB->setValue(25);
  // Scrolling moves the canvas the opposite way beneath the viewport, hence the negative position.
  EXPECT_EQ(m->picTemp->pos(), QPoint(-40, -25));
  // The colour bar shows entries 1..256 across its user scale of 1 to 257, and a press on its
  // last pixel column reads inside that scale.
  const int bar_width = m->picBar->width();
  EXPECT_EQ(m->picBar->pixelAt(0, 8), state.palette.color(1));
  EXPECT_EQ(m->picBar->pixelAt(53 * bar_width / 257, 8), state.palette.color(54));
  EXPECT_EQ(m->picBar->pixelAt(bar_width - 1, 8), state.palette.color(256));
  // Filled in by the slot below while sendEvent runs. That call delivers the press at once, so the
  // value is ready on the next line.
  double pressed_x = 0;
  QObject::connect(m->picBar, &PictureBox::mouseDown,
                   [&](Qt::MouseButton, double x, double) { pressed_x = x; });
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(bar_width - 1, 8), QPointF(), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(m->picBar, &press);
  EXPECT_GT(pressed_x, 256);
  EXPECT_LT(pressed_x, 257);

  const std::pair<const char*, const char*> captions[] = {
      {"cmdPlot", "&Plot"},
      {"cmdFile", "&File"},
      {"cmdExit", "E&xit"},
      {"cmdTorva", "&TORVA"},
      {"cmdRecalc", "&Rescale "},
      {"chkMagnify", "Magnify = 1"},
      {"chkContrib", "Cont. Area (h) = 0"},
      {"chkWrkDir", " Change Working Directory"},
      {"lblNewRowCol", "New DEM Rows   Cols"},
      {"lblBorderLocate", "Locating Border Pixels. Please Wait...."},
      {"txtDEMSize", "30"},
      {"txtTorvapix", "1"},
      {"txtMinVal", "Minimum"},
      {"lblMouse", "KARVEN"},
  };
  for (auto [name, caption] : captions) {
    QWidget* w = m->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    // Reading the property by name serves labels, buttons and text boxes alike. A group box has no
    // such property, so its title is taken instead.
    QString text = w->property("text").toString();
    if (auto* f = qobject_cast<QGroupBox*>(w)) text = f->title();
    EXPECT_EQ(text, caption) << name;
  }
  // isHidden reports only widgets hidden themselves. A check that isVisible is false would also
  // pass for a child that merely sits in a hidden parent.
  for (const char* hidden : {"fraFileSelect", "fraSubOpt", "fraNetwOpt", "fraBorderOpt", "fraGrid",
                             "picTorva", "picAmorp", "picAmorpInfo", "hsbCol", "hsbRow", "Check1",
                             "Check9", "txtOut1", "txtOut2", "lblBorderLocate"})
    EXPECT_TRUE(m->findChild<QWidget*>(hidden)->isHidden()) << hidden;
  for (const char* disabled : {"cmdTorva", "cmdRecalc", "txtDEMSize", "txtTORVA", "txtTorvameter",
                               "txtWrkDir", "chkShading", "optGrdClear"})
    EXPECT_FALSE(m->findChild<QWidget*>(disabled)->isEnabled()) << disabled;
  for (const char* selected :
       {"optSubPlotComb", "optNetOrder", "optPlotAll", "optGrdImage", "optGrdBlack"})
    EXPECT_TRUE(m->findChild<OptionButton*>(selected)->value()) << selected;
  EXPECT_EQ(m->chkAmorph->value(), CheckBox::Checked);
  EXPECT_EQ(m->Check5->value(), CheckBox::Grayed);
}

TEST_F(FormsTest, LayoutFollowsTheScreenClass) {
  struct Case {
    std::int16_t cls;
    QRect viewport;
    // Both scroll bars touch the viewport: at class 640 its bottom is 104 + 340 = 444 and its
    // right edge 94 + 521 = 615.
    int hsb_top, vsb_left, option_left;
  };
  // At 640 the top band, with every text box wide enough for its longest value, takes one row
  // more than the table leaves: everything below it moves down by that row instead of lying under
  // it.
  const Case cases[] = {
      {640, QRect(94, 104, 521, 340), 444, 615, 10},
      {800, QRect(95, 85, 685, 455), 540, 780, 90},
      {1024, QRect(95, 85, 900, 615), 700, 995, 90},
  };
  // 700 columns exceed the two narrower viewports but not the 900 pixel one, and 300 rows fit in
  // all three. The canvas is therefore 700 x 340, 700 x 455 and 900 x 615.
  ProjectSpec s;
  s.rows = "300";
  s.cols = "700";
  writeProject(project, s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    ViewerState st;
    // No welcome window takes part here, so the test itself sets the screen class and working
    // directory that Form_Load reads.
    st.screen_class = c.cls;
    st.raster.work_dir = project.toStdString() + "/";
    MainForm m(st, prompter);
    m.Form_Load();
    ASSERT_EQ(st.load_failed, 0);
    EXPECT_EQ(m.picPlot->geometry(), c.viewport);
    EXPECT_EQ(m.hsbScrollLR->y(), c.hsb_top);
    EXPECT_EQ(m.hsbScrollLR->width(), c.viewport.width());
    EXPECT_EQ(m.vsbScrollTB->x(), c.vsb_left);
    EXPECT_EQ(m.vsbScrollTB->height(), c.viewport.height());
    EXPECT_EQ(m.chkGrid->x(), c.option_left);
    // The options move down by as much as the scroll bar stands below its place in the layout
    // table, so the gap between them stays as the table has it.
    EXPECT_EQ(m.chkContrib->y(),
              mainLayoutFor(c.cls).option_top + c.hsb_top - mainLayoutFor(c.cls).hscroll_top);
    // Nothing of the top band lies over the viewport or the buttons.
    const QWidget* band[] = {m.txtTorvaY, m.txtTorvameter, m.txtNewCols};
    for (const QWidget* w : band)
      EXPECT_LE(w->geometry().bottom(), m.cmdPlot->y()) << w->objectName().toStdString();
    EXPECT_EQ(m.picTorva->size(), c.viewport.size());
    // The canvas grows to hold every column and row.
    EXPECT_EQ(m.picTemp->size(),
              QSize(std::max(700, c.viewport.width()), std::max(300, c.viewport.height())));
    EXPECT_EQ(st.plot_width, c.viewport.width());
    EXPECT_EQ(st.saved_height, c.viewport.height());
  }
}

// Found by trying the program as a new user: text boxes clipped their values, the window sat off
// the screen's top and a small window cut off controls.
TEST_F(FormsTest, WindowOpensMaximisedItsBoxesHoldTheirValuesAndASmallWindowScrolls) {
  writeProject(project);
  MainForm* m = continueOn(project);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->windowState() & Qt::WindowMaximized);
  const std::pair<TextBox*, const char*> boxes[] = {
      {m->txtTorvameter, "100.000"}, {m->txtRows, "32767"},    {m->txtCols, "32767"},
      {m->txtMinVal, "99999999"},    {m->txtMaxVal, "1e+08"},  {m->txtMouseY, "32767"},
      {m->txtTorvapix, "32767"},     {m->txtDEMSize, "30.000"}};
  for (auto [box, text] : boxes) {
    const int needed = QFontMetrics(box->font()).horizontalAdvance(text) + 8;  // frame, margins
    EXPECT_GE(box->width(), needed) << box->objectName().toStdString() << " " << text;
  }
  auto* scroll = m->findChild<QScrollArea*>("scrollPage");
  ASSERT_NE(scroll, nullptr);
  // The form opened maximised, so it is put back to normal before it gets the small size. The
  // events processed afterwards bring the scroll ranges up to date.
  m->showNormal();
  m->resize(400, 300);
  QApplication::processEvents();
  EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  // Every control stays on the page, reachable by scrolling.
  const QRect page(QPoint(0, 0), scroll->widget()->size());
  const QWidget* reachable[] = {m->vsbScrollTB, m->chkContrib, m->cmdExit, m->txtTorvaY};
  for (const QWidget* w : reachable)
    EXPECT_TRUE(page.contains(w->geometry())) << w->objectName().toStdString();
}

TEST_F(FormsTest, ChangeOfWorkingDirectory) {
  writeProject(project);
  MainForm* m = continueOn(project);
  ASSERT_NE(m, nullptr);
  m->cmdFile->click();
  EXPECT_TRUE(m->fraFileSelect->isVisible());

  // The directory that is already the working one: nothing reloaded.
  m->chkWrkDir->click();
  EXPECT_EQ(lastMessage(),
            "Information --- User Selected Directory is the Current Working Directory!");
  EXPECT_EQ(prompter.messages().back().icon, Icon::Warning);
  // The check box works like a push button: its handler clears it again, whether the change is
  // refused, fails or succeeds.
  EXPECT_EQ(m->chkWrkDir->value(), CheckBox::Unchecked);

  // A directory without a project: back to the previous one, counts kept.
  QString empty = tmp.filePath("Empty");
  QDir().mkpath(empty);
  ASSERT_TRUE(m->dirBox2->setPath(empty));
  // Checking the box from code starts the change just as a click does.
  m->chkWrkDir->setValue(CheckBox::Checked);
  EXPECT_EQ(lastMessage(), "Error --- Invalid Path\\Filename or Karvencnt.Inp not found!");
  EXPECT_EQ(state.raster.work_dir, project.toStdString() + "/");
  EXPECT_EQ(m->txtWrkDir->text(), project + "/");
  EXPECT_EQ(state.raster.num_cols, 4);
  EXPECT_EQ(m->chkWrkDir->value(), CheckBox::Unchecked);

  // A second project: its counts, origin and flow vectors replace the first's.
  QString other = tmp.filePath("Other Basin");
  ProjectSpec s;
  s.rows = "5";
  s.cols = "7";
  writeProject(other, s);
  testing::writeFile(other + "/flowgraf.rpt", "9 8\n");
  m->txtTorvapix->setText("2.5");  // rounds half to even
  prompter.clear();
  ASSERT_TRUE(m->dirBox2->setPath(other));
  m->chkWrkDir->click();
  EXPECT_TRUE(prompter.messages().empty()) << lastMessage().toStdString();
  EXPECT_EQ(state.raster.work_dir, other.toStdString() + "/");
  EXPECT_EQ(m->txtWrkDir->text(), other + "/");
  EXPECT_EQ(state.raster.num_rows, 5);
  EXPECT_EQ(state.raster.num_cols, 7);
  EXPECT_EQ(state.raster.padded_cols, 8);
  EXPECT_EQ(state.raster.flow_grid(7, 5), 1 + (5 + 7) % 9);
  // The first number in flowgraf.rpt becomes the start row of the grid, so the 9 written above
  // shows that the file was read again.
  EXPECT_EQ(state.grid_start_row, 9);
  EXPECT_EQ(state.pixels_per_cell, 2);
  // The box goes back to 1 once its value is taken, while the state keeps the 2. Box and state
  // differ from here on.
  EXPECT_EQ(m->txtTorvapix->text(), "1");
  EXPECT_EQ(m->chkWrkDir->value(), CheckBox::Unchecked);
}

TEST_F(FormsTest, RastersPerCellSideAreRoundedAndHeldTo16Bits) {
  // Two projects are needed because choosing the current directory reloads nothing. The loop
  // switches between them so that each typed value is really taken up.
  const QString projects[] = {project, tmp.filePath("Second")};
  writeProject(projects[0]);
  writeProject(projects[1]);
  MainForm* m = continueOn(project);
  ASSERT_NE(m, nullptr);
  // Halves go to the even neighbour, so 3.5 gives 4 and 2.5 gives 2. Text after the leading number
  // is ignored, an empty box counts as 0, and values outside 16 bits stop at the nearest limit.
  const std::pair<const char*, int> cases[] = {{"3.5", 4},       {"2.5", 2},       {" 7 cells", 7},
                                               {"99999", 32767}, {"-1e9", -32768}, {"", 0}};
  int next = 1;
  for (auto [typed, expected] : cases) {
    SCOPED_TRACE(typed);
    m->txtTorvapix->setText(typed);
    ASSERT_TRUE(m->dirBox2->setPath(projects[next]));
    next = 1 - next;
    m->chkWrkDir->click();
    EXPECT_EQ(state.pixels_per_cell, expected);
    EXPECT_EQ(m->txtTorvapix->text(), "1");
  }
}

TEST_F(FormsTest, RowAndColumnEdits) {
  writeProject(project);
  MainForm* m = continueOn(project);
  ASSERT_NE(m, nullptr);
  m->txtCols->setText("105");
  QFocusEvent focus_out(QEvent::FocusOut);
  QApplication::sendEvent(m->txtCols, &focus_out);  // leaving the box runs its handler
  EXPECT_EQ(state.raster.num_cols, 105);
  // 105 columns are padded to 108, the next multiple of 4, and the value grid is resized to match.
  EXPECT_EQ(state.raster.padded_cols, 108);
  EXPECT_EQ(state.raster.value_grid.max_col(), 108);
  EXPECT_EQ(state.raster.flow_grid.max_col(), 4);  // the flow grid keeps its size
  // Row counts drop their fraction, so 12.7 gives 12, whereas the box for rasters per cell side
  // rounds.
  m->txtRows->setText("12.7");
  m->txtRows_LostFocus();
  EXPECT_EQ(state.raster.num_rows, 12);
  EXPECT_EQ(state.raster.value_grid.max_row(), 12);

  prompter.clear();
  // A count over the limit is refused, not cut to 32767: the state keeps 12 and the box is set
  // back to it.
  m->txtRows->setText("40000");
  m->txtRows_LostFocus();
  EXPECT_EQ(lastMessage(), "Error --- Number of Rows must not exceed 32767!");
  EXPECT_EQ(state.raster.num_rows, 12);
  EXPECT_EQ(m->txtRows->text(), "12");
}

TEST_F(FormsTest, FileSelectionFrameSetsTheFileName) {
  writeProject(project);
  MainForm* m = continueOn(project);
  ASSERT_NE(m, nullptr);
  // Kept for the comparison below: picking a file must not resize the canvas, since nothing is
  // plotted yet.
  const QSize canvas = m->picTemp->size();
  m->cmdFile->click();
  EXPECT_TRUE(m->fraFileSelect->isVisible());
  m->cboBox2->setCurrentIndex(0);
  m->cboBox2_Click();
  EXPECT_EQ(m->filBox2->pattern(), "*.dat");
  m->filBox2->setFileName("flovec.dat");
  m->filBox2_DblClick();
  EXPECT_EQ(m->txtFilename->text(), project + "/flovec.dat");
  EXPECT_FALSE(m->fraFileSelect->isVisible());
  EXPECT_EQ(m->picTemp->size(), canvas);

  m->txtFilename_DblClick();
  EXPECT_TRUE(m->fraFileSelect->isVisible());
  // Cancel closes the frame and leaves the file name chosen earlier in place.
  m->cmdCancel2->click();
  EXPECT_FALSE(m->fraFileSelect->isVisible());
  EXPECT_EQ(m->txtFilename->text(), project + "/flovec.dat");

  m->cmdExit->click();
  // Exit on the main form reaches the same function that was given to the welcome window.
  EXPECT_EQ(ended, 1);
}

// The sample projects that the build generates from the bundled elevation
// model must open like any project of the terrain program: the generator and
// the viewer read the same file layouts.
class SampleProjectTest : public FormsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SampleProjectTest, StartsOnTheBundledSampleProject) {
  const QString dir = QString(RILL_BINARY_DIR) + "/examples/terrain/" + GetParam();
  // The samples are made by a separate build step, so a tree without them skips the test and
  // doesn't fail it.
  if (!QFileInfo::exists(dir + "/karvencnt.inp")) GTEST_SKIP() << "sample projects not built";
  MainForm* m = continueOn(dir);
  ASSERT_NE(m, nullptr) << lastMessage().toStdString();
  EXPECT_TRUE(prompter.messages().empty()) << lastMessage().toStdString();
  const RasterState& r = state.raster;
  EXPECT_EQ(r.num_rows, 344);
  EXPECT_EQ(r.num_cols, 403);
  EXPECT_EQ(m->txtTorvameter->text(), "90.000");
  EXPECT_TRUE(r.raster_valid);
  // Every raster of the watershed drains somewhere (codes 1..9 but 5, which
  // would drain into itself); rasters outside the data hold 0.
  int draining = 0, bad = 0;
  for (int c = 1; c <= r.num_cols; ++c) {
    for (int row = 1; row <= r.num_rows; ++row) {
      const float v = r.flow_grid(c, row);
      // The range is tested before the cast, so only values that fit an int are converted. A
      // fraction such as 2.5 fails the last comparison and counts as bad, and so does a NaN, as it
      // differs from 0.
      if (v >= 1 && v <= 9 && v != 5 && v == static_cast<int>(v)) {
        ++draining;
      } else if (v != 0) {
        ++bad;
      }
    }
  }
  EXPECT_EQ(bad, 0);
  // With 344 x 403 rasters, more than 69316 must drain. A grid read as mostly zeros would have no
  // bad codes and still fail here.
  EXPECT_GT(draining, r.num_rows * r.num_cols / 2);
}

INSTANTIATE_TEST_SUITE_P(Generated, SampleProjectTest,
                         ::testing::Values("jacksboro-grid", "jacksboro-amorph"));

// With RILLVIEW_SCREENSHOT_DIR set, writes PNGs of the windows for a person to look at.
TEST_F(FormsTest, Screenshots) {
  QString out = qEnvironmentVariable("RILLVIEW_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "set RILLVIEW_SCREENSHOT_DIR to write screenshots";
  QDir().mkpath(out);
  ProjectSpec s;
  s.rows = "120";
  s.cols = "200";
  writeProject(project, s);
  for (std::int16_t cls : {kScreen640, kScreen800, kScreen1024}) {
    ViewerState st;
    Welcome w(st, prompter);
    // Each window has the 4:3 shape of its class: 640 x 480, 800 x 600 and 1024 x 768.
    w.resize(cls, cls * 3 / 4);
    w.show();
    EXPECT_TRUE(w.grab().save(out + QString("/welcome-disclaimer-%1.png").arg(cls)));
    w.cmdDisclaimer->click();
    w.txtOpenFile->setText(project);
    EXPECT_TRUE(w.grab().save(out + QString("/welcome-%1.png").arg(cls)));
    w.cmdBrowse->click();
    EXPECT_TRUE(w.grab().save(out + QString("/welcome-files-%1.png").arg(cls)));
    w.cmdNameCancel->click();
    w.cmdCont->click();
    ASSERT_NE(w.mainForm(), nullptr);
    MainForm* m = w.mainForm();
    m->resize(cls, cls * 3 / 4);
    EXPECT_TRUE(m->grab().save(out + QString("/main-%1.png").arg(cls)));
    m->cmdFile->click();
    EXPECT_TRUE(m->grab().save(out + QString("/main-files-%1.png").arg(cls)));
    // TearDown only deletes the main form of the fixture's window, so this one is removed here,
    // before its state and welcome window go out of scope.
    delete m;
  }

  // Plots of the sample project: relief, channel network and subwatersheds, each on a cleared
  // canvas, the whole window and the canvas alone.
  const QString sample = QString(RILL_BINARY_DIR) + "/examples/terrain/jacksboro-grid";
  // Returns without a skip, since the window pictures above have already been written and checked.
  if (!QFileInfo::exists(sample + "/karvencnt.inp")) return;
  ViewerState st;
  Welcome w(st, prompter);
  w.resize(1024, 768);
  w.show();
  w.cmdDisclaimer->click();
  w.txtOpenFile->setText(sample);
  w.cmdCont->click();
  MainForm* m = w.mainForm();
  ASSERT_NE(m, nullptr);
  m->setOptionFramesAnswered(true);
  m->resize(1024, 768);
  for (const char* raster : {"relief.out", "netw.out", "subwta.out"}) {
    m->cmdClearBMP->click();
    m->txtFilename->setText(sample + "/" + raster);
    m->cmdPlot->click();
    // Keeps the part before the first dot, so relief.out is saved as plot-relief.png.
    const QString name = QString(raster).section('.', 0, 0);
    EXPECT_TRUE(m->grab().save(out + "/plot-" + name + ".png"));
    // The canvas is larger than the plot; 410 x 350 holds the 403 x 344 rasters of the sample with
    // a narrow margin.
    EXPECT_TRUE(m->picTemp->canvas()
                    .storedImage()
                    .copy(0, 0, 410, 350)
                    .save(out + "/canvas-" + name + ".png"));
  }

  // A traced area shaded over the relief, the reach network over the channels, the close-up of a
  // grid cell; then a subarea drawing of the amorphous sample.
  m->cmdClearBMP->click();
  m->txtFilename->setText(sample + "/relief.out");
  m->cmdPlot->click();
  m->chkAmorph->setValue(CheckBox::Unchecked);
  m->chkContrib->setValue(CheckBox::Checked);
  st.color_index = 250;
  // Sends a left press straight to the picture. The callers add a half to aim at the middle of a
  // pixel, so 34.5 falls in the 35th column.
  const auto pressAt = [](PictureBox* p, double x, double y) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, y), QPointF(), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p, &e);
  };
  pressAt(m->picTemp, 34.5, 91.5);  // raster (35, 92), which 5999 rasters drain through
  EXPECT_TRUE(m->grab().save(out + "/trace.png"));
  EXPECT_TRUE(
      m->picTemp->canvas().storedImage().copy(0, 0, 410, 350).save(out + "/canvas-trace.png"));
  // The canvas is cleared so that the traced area doesn't show through the channel network.
  m->cmdClearBMP->click();
  m->txtFilename->setText(sample + "/netw.out");
  m->cmdPlot->click();
  m->chkContrib->setValue(CheckBox::Unchecked);
  m->txtTorvapix->setText("10");
  m->cmdTorva->click();
  EXPECT_TRUE(
      m->picTemp->canvas().storedImage().copy(0, 0, 410, 350).save(out + "/canvas-reaches.png"));
  m->chkTorvaSelect->setValue(CheckBox::Checked);
  pressAt(m->picTemp, 150.5, 150.5);
  EXPECT_TRUE(m->grab().save(out + "/closeup.png"));
  // Deleted before m is reused for the second sample, as nothing else here would free the form.
  delete m;

  const QString amorph = QString(RILL_BINARY_DIR) + "/examples/terrain/jacksboro-amorph";
  // A state of its own, so that nothing set for the grid sample, such as its colour index, carries
  // over to the amorphous one.
  ViewerState sa;
  Welcome wa(sa, prompter);
  wa.resize(1024, 768);
  wa.show();
  wa.cmdDisclaimer->click();
  wa.txtOpenFile->setText(amorph);
  wa.cmdCont->click();
  m = wa.mainForm();
  ASSERT_NE(m, nullptr);
  m->resize(1024, 768);
  m->chkContrib->setValue(CheckBox::Unchecked);
  pressAt(m->picTemp, 99.5, 106.5);  // raster (100, 107) in subarea 481
  EXPECT_TRUE(m->grab().save(out + "/subarea.png"));
  EXPECT_TRUE(m->picAmorpInfo->grab().save(out + "/subarea-info.png"));
  delete m;
}

}  // namespace
}  // namespace rillview

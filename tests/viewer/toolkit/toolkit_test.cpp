/*
 * Exercises the Qt controls and helpers of the toolkit through lambdas connected to their signals,
 * which count or record what was raised. Values set from code and events handed over with
 * QApplication::sendEvent run the handlers before the next line, so the expectations can follow at
 * once; only the yieldEvents test needs pending events to be run. The file-list tests share a
 * fixture that fills a temporary folder, while the others build their own controls.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "../qt_test_app.h"
#include "toolkit/click_controls.h"
#include "toolkit/events.h"
#include "toolkit/file_lists.h"
#include "toolkit/picture_box.h"
#include "toolkit/printing.h"
#include "toolkit/scripted_prompter.h"
#include "toolkit/text_box.h"

namespace rillview {
namespace {

TEST(Printing, APictureWiderOrTallerThanThePageIsShrunkWholeOntoIt) {
  // An A4 page at 96 dots per inch, less its margins.
  const QRect page(0, 0, 718, 1047);
  struct Case {
    const char* name;
    QSize picture;
    QRect expected;
  };
  // One factor serves both sides, the smaller of the two ratios. 900 x 615 is limited by its
  // width: 718 / 900 = 0.798, and 615 times that is 490.6, cut to 490. 400 x 2094 is limited by
  // its height: 1047 / 2094 = 0.5 gives 200 x 1047. A picture that fits is not enlarged, and an
  // empty one must give an empty rectangle.
  const Case cases[] = {
      {"fits", {685, 455}, {0, 0, 685, 455}},
      {"wider: the 1024 canvas", {900, 615}, {0, 0, 718, 490}},
      {"taller", {400, 2094}, {0, 0, 200, 1047}},
      {"empty", {0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printedRect(c.picture, page), c.expected);
  }
}

TEST(CheckBox, ValueSetFromCodeRunsTheClickHandlerLikeAUserClick) {
  QWidget form;
  CheckBox a("a", &form), b("b", &form);
  int a_clicks = 0;
  std::vector<int> b_seen;
  // a's handler sets b from code: the chain must reach b's handler.
  QObject::connect(&a, &CheckBox::clickEvent, [&] {
    ++a_clicks;
    b.setValue(a.value());
  });
  QObject::connect(&b, &CheckBox::clickEvent, [&] { b_seen.push_back(b.value()); });

  a.click();  // as the user does
  EXPECT_EQ(a.value(), CheckBox::Checked);
  a.setValue(CheckBox::Checked);  // no change, no event
  a.setValue(CheckBox::Unchecked);
  a.setValue(CheckBox::Grayed);
  // The click, the uncheck and the greying count; setting the value it already had does not.
  EXPECT_EQ(a_clicks, 3);
  // The numbers are the box's values: 1 checked, 0 unchecked, 2 grey. The last one leaves b grey
  // for the clicks below.
  EXPECT_EQ(b_seen, (std::vector<int>{1, 0, 2}));

  // A user click on a grey box checks it; the next one unchecks it.
  b.click();
  EXPECT_EQ(b.value(), CheckBox::Checked);
  b.click();
  EXPECT_EQ(b.value(), CheckBox::Unchecked);
}

// The handler re-enters itself: the click records 1, setValue runs the handler again inside the
// first call and records 0, and there the condition fails, which ends the recursion.
TEST(CheckBox, HandlerThatUnchecksItsOwnBoxRunsOnceMore) {
  CheckBox box("x");
  std::vector<int> seen;
  QObject::connect(&box, &CheckBox::clickEvent, [&] {
    seen.push_back(box.value());
    if (box.value() == CheckBox::Checked) box.setValue(CheckBox::Unchecked);
  });
  box.click();
  EXPECT_EQ(seen, (std::vector<int>{1, 0}));
  EXPECT_EQ(box.value(), CheckBox::Unchecked);
}

TEST(TextBox, LosesTheFocusOnlyToAnotherControl) {
  TextBox box;
  int lost = 0;
  QObject::connect(&box, &TextBox::lostFocus, [&] { ++lost; });
  // A message box or another program coming to the front leaves the focus in the box.
  for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
    // The event is sent straight to the box, so the test controls the reason and needs no visible
    // window or real change of focus.
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(&box, &out);
  }
  EXPECT_EQ(lost, 0);
  for (Qt::FocusReason reason : {Qt::MouseFocusReason, Qt::TabFocusReason, Qt::OtherFocusReason}) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(&box, &out);
  }
  EXPECT_EQ(lost, 3);
}

TEST(OptionButton, SelectingFromCodeRaisesItsClickOnly) {
  QWidget frame;
  OptionButton one("one", &frame), two("two", &frame);
  // Selected before the handlers are connected, so this first choice is not counted.
  one.setChecked(true);
  int one_clicks = 0, two_clicks = 0;
  QObject::connect(&one, &OptionButton::clickEvent, [&] { ++one_clicks; });
  QObject::connect(&two, &OptionButton::clickEvent, [&] { ++two_clicks; });
  two.setValue(true);
  EXPECT_TRUE(two.value());
  // Selecting one button clears the other under the same parent, but the cleared button raises no
  // click: one_clicks is still 0 below.
  EXPECT_FALSE(one.value());
  two.setValue(true);
  EXPECT_EQ(two_clicks, 1);
  EXPECT_EQ(one_clicks, 0);
  one.click();
  EXPECT_EQ(one_clicks, 1);
  EXPECT_FALSE(two.value());
}

// Gives each test a fresh folder with names in mixed case, one name without a dot and one
// sub-directory, so that case, patterns and the split between files and folders can all be told
// apart.
class FileListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir("Basin1");
    for (const char* name : {"bound.dat", "NETW.DAT", "relief.out", "README"}) {
      QFile f(dir.filePath(name));
      // A fatal failure in SetUp keeps the test body from running on a half-filled folder.
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
  }
  // QTemporaryDir deletes the folder and its contents when the fixture is destroyed after each
  // test.
  QTemporaryDir dir;
};

TEST_F(FileListsTest, DirListFailsOnMissingPathAndKeepsItsState) {
  DirList list;
  int changes = 0;
  QObject::connect(&list, &DirList::changed, [&] { ++changes; });
  ASSERT_TRUE(list.setPath(dir.path()));
  EXPECT_FALSE(list.setPath(dir.filePath("missing")));
  EXPECT_FALSE(list.setPath(dir.filePath("bound.dat")));  // a file is no directory
  EXPECT_EQ(list.path(), dir.path());
  // Only the one successful setPath raised the signal; the two refused paths raised none.
  EXPECT_EQ(changes, 1);
  // The sub-directory is listed and keeps its case.
  EXPECT_FALSE(list.findItems("Basin1", Qt::MatchEndsWith).isEmpty());
  EXPECT_EQ(driveOf(dir.path()), QDir::rootPath());
}

TEST_F(FileListsTest, FileListPatternsIgnoreCaseAndStarDotStarListsAll) {
  FileList files;
  ASSERT_TRUE(files.setPath(dir.path()));
  struct Case {
    const char* pattern;
    QStringList expected;
  };
  // The expected order ignores case too: bound.dat stands before NETW.DAT, and README before
  // relief.out. README has no dot, so it shows that *.* is not matched literally.
  const Case cases[] = {
      {"*.dat", {"bound.dat", "NETW.DAT"}},
      {"*.out", {"relief.out"}},
      {"*.bmp", {}},
      {"*.*", {"bound.dat", "NETW.DAT", "README", "relief.out"}},
  };
  for (const Case& c : cases) {
    files.setPattern(c.pattern);
    QStringList shown;
    for (int i = 0; i < files.count(); ++i) shown << files.item(i)->text();
    EXPECT_EQ(shown, c.expected) << c.pattern;
  }
  files.setFileName("relief.out");
  EXPECT_EQ(files.fileName(), "relief.out");
  // Unlike DirList, which keeps its old path, the file list is left empty by a path that fails.
  EXPECT_FALSE(files.setPath(dir.filePath("missing")));
  EXPECT_EQ(files.count(), 0);
}

// The widget only shows its canvas: the canvas keeps the widget's size, also while hidden, and
// presses arrive in the canvas's user scale.
TEST(PictureBox, CanvasFollowsTheWidgetAndPressesUseItsScale) {
  PictureBox bar;
  bar.resize(256, 16);
  EXPECT_EQ(bar.canvas().size(), QSize(256, 16));
  // The scale starts at 1 and spans 256 units, one per pixel here, so the point at 38 lands on
  // pixel 37.
  bar.canvas().setScale(1, 0, 256, 16);
  bar.canvas().pset(38, 0, Qt::blue);
  bar.resize(300, 20);
  EXPECT_EQ(bar.canvas().size(), QSize(300, 20));
  EXPECT_EQ(bar.pixelAt(37, 0), QColor(Qt::blue));  // drawing kept where it still fits
  double x = 0;
  QObject::connect(&bar, &PictureBox::mouseDown,
                   [&](Qt::MouseButton, double px, double) { x = px; });
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(150, 4), QPointF(), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&bar, &press);
  // After the resize the same 256 units spread over 300 pixels: pixel 150 is 1 + 128 = 129.
  EXPECT_DOUBLE_EQ(x, 1 + 150 * 256.0 / 300);
}

TEST(Events, YieldRunsPendingEventsAndCursorTracksBusy) {
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  yieldEvents();
  EXPECT_TRUE(ran);
  setBusyCursor(true);
  // Qt stacks override cursors, so a push for each call would need two restores. Setting busy
  // twice must still be undone by a single false.
  setBusyCursor(true);
  EXPECT_TRUE(busyCursorShown());
  setBusyCursor(false);
  EXPECT_FALSE(busyCursorShown());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  double s = secondsSinceMidnight();
  EXPECT_GE(s, 0.0);
  EXPECT_LT(s, 86400.0);
}

TEST(ScriptedPrompter, AnswersInOrderThenDefaults) {
  ScriptedPrompter p;
  p.queueAnswer(Answer::No);
  p.queueInput("7");
  EXPECT_EQ(p.message("Save?", Icon::Question, Buttons::YesNo), Answer::No);
  // With the answers used up, a Yes/No question gets Yes, although an input is still queued:
  // messages and inputs draw on separate queues.
  EXPECT_EQ(p.message("Again?", Icon::Question, Buttons::YesNo), Answer::Yes);
  EXPECT_EQ(p.input("Factor", "Magnification Factor", "5"), "7");
  EXPECT_EQ(p.input("Factor", "Magnification Factor", "5"), "5");
  ASSERT_EQ(p.messages().size(), 2u);
  EXPECT_EQ(p.messages()[0].icon, Icon::Question);
  // Calls answered by default are recorded as well, and the title is the second argument of input.
  EXPECT_EQ(p.inputs()[1].title, "Magnification Factor");
}

}  // namespace
}  // namespace rillview

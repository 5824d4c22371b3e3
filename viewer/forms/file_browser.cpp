/*
 * Builds a group box holding a file browser's controls and places them from the size of the box. A
 * running y carries the position down from the top, the button row is fixed from the bottom, and
 * the lists take the space between. The widgets are children of the frame, so Qt deletes them with
 * it; the object itself holds plain pointers.
 */
#include "forms/file_browser.h"

#include "forms/form_style.h"

namespace rillview {

namespace {

constexpr int kMargin = 10;
constexpr int kGap = 10;
constexpr int kRow = 22;
constexpr int kLabelWidth = 120;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;

template <class W>
W* named(W* w, const char* name, const QRect& r) {
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(r);
  return w;
}

}  // namespace

FileBrowserFrame::FileBrowserFrame(QWidget* parent, const FileBrowserNames& n,
                                   const QRect& geometry) {
  frame = makeFrame(parent, n.frame, n.caption, geometry);
  QWidget* g = frame;
  const int w = geometry.width(), h = geometry.height();
  int y = kMargin + 10;
  label = makeLabel(g, n.label, "Working Directory:", QRect(kMargin, y, kLabelWidth, kRow));
  text = makeTextBox(g, n.text, "",
                     QRect(kMargin + kLabelWidth, y, w - 2 * kMargin - kLabelWidth, kRow));
  y += kRow + 4;
  // Without a check box, check stays null and y does not move, so the lists start 24 pixels
  // higher.
  if (n.check) {
    check = makeCheckBox(g, n.check, n.check_caption, QRect(kMargin, y, 240, kRow));
    y += kRow + 2;
  }
  // A frame 500 wide gives columns of (500 - 20 - 10) / 2 = 235, the right one starting at 255.
  const int column = (w - 2 * kMargin - kGap) / 2;
  const int right = kMargin + column + kGap;
  const int buttons_top = h - kMargin - kButtonHeight;
  const int lists_bottom = buttons_top - 6;
  drives = named(new DriveList(g), n.drives, QRect(kMargin, y, column, kRow));
  dirs = named(new DirList(g), n.dirs,
               QRect(kMargin, y + kRow + 4, column, lists_bottom - (y + kRow + 4)));
  // Ends 26 pixels above lists_bottom, leaving a 4 pixel gap and the filter's row.
  files = named(new FileList(g), n.files, QRect(right, y, column, lists_bottom - y - kRow - 4));
  filter = named(new QComboBox(g), n.filter, QRect(right, lists_bottom - kRow, column, kRow));
  ok = makeButton(
      g, n.ok, "&OK",
      QRect(w - kMargin - 2 * kButtonWidth - kGap, buttons_top, kButtonWidth, kButtonHeight));
  cancel = makeButton(g, n.cancel, n.cancel_caption,
                      QRect(w - kMargin - kButtonWidth, buttons_top, kButtonWidth, kButtonHeight));
}

}  // namespace rillview

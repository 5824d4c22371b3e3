/*
 * Creates the forms' controls with a name and a rectangle, sets their colours and packs controls
 * into rows. The make functions go through one helper that leaves the geometry alone when no
 * rectangle is given, so that a RowPlacer or a layout method can place the control later. Each
 * control belongs to the parent it is given, and Qt deletes it with that parent.
 */
#include "forms/form_style.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLineEdit>

namespace rillview {

namespace {

constexpr int kControlGap = 4;       // pixels between neighbours in a row
constexpr int kTextPadding = 10;     // pixels around a label's or button's text
constexpr int kIndicatorWidth = 22;  // check box or option mark and its gap, pixels

template <class W>
W* named(W* w, const char* name, const QRect& r) {
  w->setObjectName(QString::fromLatin1(name));
  if (!r.isNull()) w->setGeometry(r);
  return w;
}

int textWidth(const QWidget& w, const QString& text) {
  QString plain = text;
  // The ampersand marks the shortcut letter and is not drawn as such, so "&Plot" is measured as
  // "Plot".
  plain.remove('&');
  return QFontMetrics(w.font()).horizontalAdvance(plain);
}

}  // namespace

void setTextColor(QWidget& w, const QColor& c) {
  QPalette p = w.palette();
  // Labels draw their text with WindowText and push buttons with ButtonText, so setting both
  // serves either kind.
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::ButtonText, c);
  w.setPalette(p);
}

void applyFormLook(QWidget& form) {
  QPalette p = form.palette();
  p.setColor(QPalette::Window, kFormBackground);
  p.setColor(QPalette::WindowText, kLabelWhite);
  form.setPalette(p);
  // A child widget does not paint its own Window colour unless this is on.
  form.setAutoFillBackground(true);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& r) {
  return named(new QLabel(text, parent), name, r);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QRect& r) {
  auto* b = named(new QPushButton(caption, parent), name, r);
  // Buttons keep the system's own colours on the teal form.
  b->setPalette(QPalette());
  return b;
}

TextBox* makeTextBox(QWidget* parent, const char* name, const QString& text, const QRect& r) {
  auto* t = named(new TextBox(text, parent), name, r);
  t->setPalette(QPalette());
  return t;
}

CheckBox* makeCheckBox(QWidget* parent, const char* name, const QString& caption, const QRect& r) {
  return named(new CheckBox(caption, parent), name, r);
}

OptionButton* makeOption(QWidget* parent, const char* name, const QString& caption,
                         const QRect& r) {
  return named(new OptionButton(caption, parent), name, r);
}

QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& caption, const QRect& r) {
  auto* f = named(new QGroupBox(caption, parent), name, r);
  f->setAutoFillBackground(true);
  return f;
}

QScrollBar* makeScrollBar(QWidget* parent, const char* name, Qt::Orientation o, const QRect& r) {
  return named(new QScrollBar(o, parent), name, r);
}

// Places w at the cursor and moves the cursor past it. With left 4, top 2, right 200 and rows of
// 20, a control 100 wide goes to x 4 and leaves the cursor at 108; a second one would end at 208,
// so it goes to x 4, y 22.
void RowPlacer::place(QWidget* w, int width) {
  if (width == 0) {
    QString text;
    int extra = kTextPadding;
    if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      text = b->text();
      // Push buttons have no mark beside their text; other buttons get 22 pixels more for it.
      if (!qobject_cast<QPushButton*>(w)) extra += kIndicatorWidth;
    }
    width = textWidth(*w, text) + extra;
  }
  // The first test keeps a control wider than the band in the row it starts, instead of leaving an
  // empty row above it.
  if (x_ > left_ && x_ + width > right_) {
    x_ = left_;
    y_ += row_height_;
  }
  w->setGeometry(x_, y_, width, row_height_ - 2);
  x_ += width + kControlGap;
}

}  // namespace rillview

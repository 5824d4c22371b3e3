#pragma once
// Building blocks of the two forms: controls created under their names at
// fixed positions, and the dark teal look of the windows.

#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QScrollBar>

#include "toolkit/click_controls.h"
#include "toolkit/text_box.h"

namespace rillview {

inline const QColor kFormBackground(0, 64, 64);  // dark teal
inline const QColor kLabelWhite(255, 255, 255);
inline const QColor kLabelYellow(255, 255, 0);

// Dark teal background, white text.
void applyFormLook(QWidget& form);
void setTextColor(QWidget& w, const QColor& c);

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& r = {});
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& r = {});
TextBox* makeTextBox(QWidget* parent, const char* name, const QString& text, const QRect& r = {});
CheckBox* makeCheckBox(QWidget* parent, const char* name, const QString& caption,
                       const QRect& r = {});
OptionButton* makeOption(QWidget* parent, const char* name, const QString& caption,
                         const QRect& r = {});
QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& caption,
                     const QRect& r = {});
QScrollBar* makeScrollBar(QWidget* parent, const char* name, Qt::Orientation o,
                          const QRect& r = {});

// Places controls left to right in rows of a band, starting a new row when
// the next one would pass the right edge.
class RowPlacer {
 public:
  RowPlacer(int left, int top, int right, int row_height)
      : left_(left), right_(right), x_(left), y_(top), row_height_(row_height) {}
  // Width 0: the width the control's text needs.
  void place(QWidget* w, int width = 0);
  int bottom() const { return y_ + row_height_; }

 private:
  int left_, right_, x_, y_, row_height_;
};

}  // namespace rillview

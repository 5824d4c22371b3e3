#pragma once
// A one-line text box that reports losing the focus and double clicks, the
// two events the forms handle besides edits.

#include <QLineEdit>

namespace rillview {

class TextBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit TextBox(const QString& text = QString(), QWidget* parent = nullptr)
      : QLineEdit(text, parent) {}

 signals:
  void lostFocus();
  void doubleClickEvent();

 protected:
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    emit lostFocus();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QLineEdit::mouseDoubleClickEvent(e);
    emit doubleClickEvent();
  }
};

}  // namespace rillview

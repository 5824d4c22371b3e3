#pragma once
// A one-line text box that reports getting and losing the focus and double
// clicks, the events the forms handle besides edits.

#include <QFocusEvent>
#include <QLineEdit>

namespace rillview {

class TextBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit TextBox(const QString& text = QString(), QWidget* parent = nullptr)
      : QLineEdit(text, parent) {}

 signals:
  void lostFocus();
  void gotFocus();
  void doubleClickEvent();

 protected:
  // The box is left when the focus moves to another control of the program. Another window
  // or a popup coming to the front (a message box, a switch to another program) is no leaving:
  // the focus comes back to the box afterwards.
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    emit lostFocus();
  }
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    emit gotFocus();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QLineEdit::mouseDoubleClickEvent(e);
    emit doubleClickEvent();
  }
};

}  // namespace rillview

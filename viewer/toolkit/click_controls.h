#pragma once
// Check boxes and option buttons whose value set from code runs the same
// click handling as a user's click: several features are chains of such
// handlers, so a handler connects to clickEvent() and never to Qt's own
// toggled/clicked signals.

#include <QCheckBox>
#include <QRadioButton>

namespace rillview {

class CheckBox : public QCheckBox {
  Q_OBJECT
 public:
  enum Value { Unchecked = 0, Checked = 1, Grayed = 2 };

  explicit CheckBox(const QString& caption, QWidget* parent = nullptr);
  int value() const;
  // Sets 0, 1 or 2; a change of value raises clickEvent() like a user click.
  void setValue(int value);

 signals:
  void clickEvent();

 protected:
  void nextCheckState() override;
};

class OptionButton : public QRadioButton {
  Q_OBJECT
 public:
  explicit OptionButton(const QString& caption, QWidget* parent = nullptr);
  bool value() const { return isChecked(); }
  // Selecting a button that was not selected raises clickEvent(); the other
  // buttons of its container are deselected without an event.
  void setValue(bool selected);

 signals:
  void clickEvent();
};

}  // namespace rillview

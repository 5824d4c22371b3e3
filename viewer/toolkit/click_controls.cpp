#include "toolkit/click_controls.h"

namespace rillview {

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
  setTristate(true);  // only code sets the grey state; users toggle checked/unchecked
  connect(this, &QAbstractButton::clicked, this, &CheckBox::clickEvent);
}

int CheckBox::value() const {
  switch (checkState()) {
    case Qt::Checked:
      return Checked;
    case Qt::PartiallyChecked:
      return Grayed;
    default:
      return Unchecked;
  }
}

void CheckBox::setValue(int value) {
  if (value == this->value()) return;
  setCheckState(value == Checked  ? Qt::Checked
                : value == Grayed ? Qt::PartiallyChecked
                                  : Qt::Unchecked);
  emit clickEvent();
}

void CheckBox::nextCheckState() {
  setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

OptionButton::OptionButton(const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent) {
  connect(this, &QAbstractButton::clicked, this, &OptionButton::clickEvent);
}

void OptionButton::setValue(bool selected) {
  if (selected == isChecked()) return;
  if (!selected) {
    // An exclusive group never lets its last selected button go by itself.
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(true);
    return;
  }
  setChecked(true);
  emit clickEvent();
}

}  // namespace rillview

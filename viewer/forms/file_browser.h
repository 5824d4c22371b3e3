#pragma once
// The file browser frame that the Welcome form and the main form both show: a label and a text
// box for the working directory, optionally a check box under them, the drive, directory and file
// lists, the file type filter and the OK and Cancel buttons. Each form names the controls its own
// way; the frame builds and places them.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "forms/file_selection.h"
#include "toolkit/click_controls.h"
#include "toolkit/file_lists.h"
#include "toolkit/text_box.h"

namespace rillview {

struct FileBrowserNames {
  const char* frame;
  const char* caption;
  const char* label;
  const char* text;
  const char* check;  // nullptr: no check box
  const char* check_caption;
  const char* drives;
  const char* dirs;
  const char* files;
  const char* filter;
  const char* ok;
  const char* cancel;
  const char* cancel_caption;
};

class FileBrowserFrame {
 public:
  // A frame of the given geometry inside parent.
  FileBrowserFrame(QWidget* parent, const FileBrowserNames& names, const QRect& geometry);

  QGroupBox* frame;
  QLabel* label;
  TextBox* text;
  CheckBox* check = nullptr;
  DriveList* drives;
  DirList* dirs;
  FileList* files;
  QComboBox* filter;
  QPushButton* ok;
  QPushButton* cancel;
};

}  // namespace rillview

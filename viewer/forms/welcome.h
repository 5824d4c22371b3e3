#pragma once
// The start window: the disclaimer, then the choice of the working directory.
// Continue opens the main form on that directory; when the main form cannot
// load its project the Welcome form stays open for another choice.

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "forms/main_form.h"
#include "forms/viewer_state.h"
#include "toolkit/file_lists.h"
#include "toolkit/prompter.h"
#include "toolkit/text_box.h"

namespace rillview {

class Welcome : public QWidget {
  Q_OBJECT
 public:
  Welcome(ViewerState& state, Prompter& prompter, QWidget* parent = nullptr);
  ~Welcome() override;

  // A directory given on the command line: the disclaimer's Continue puts it
  // in the working-directory box instead of the directory list's path.
  void setStartDirectory(const QString& dir) { start_dir_ = dir; }
  // Replaces the end of the program (tests watch it instead).
  void setEndProgram(std::function<void()> end) { end_program_ = std::move(end); }
  // The main form opened by Continue, once it loaded; it deletes itself when closed.
  MainForm* mainForm() const { return main_form_; }

  // Handlers, one per control event.
  void Form_Activate();
  void cmdDisclaimer_Click();
  void cmdBrowse_Click();
  void cboName_Click();
  void drvName_Change();
  void dirName_Change();
  void dirName_PathNotFound(const QString& path);
  void dirName_Click();
  void filName_DblClick();
  void cmdNameOK_Click();
  void cmdNameCancel_Click();
  void cmdCont_Click();
  void cmdExit_Click();

  QLabel* lblDisclaimer;
  QPushButton* cmdDisclaimer;
  QGroupBox* fraWelcome;
  QLabel* Label1;
  QLabel* Label9;
  QLabel* Label8;
  QLabel* Label4;
  QLabel* Label10;
  TextBox* txtOpenFile;
  QPushButton* cmdBrowse;
  QPushButton* cmdCont;
  QPushButton* cmdExit;
  QLabel* lblVersionNum;
  QLabel* lblWait;
  QGroupBox* fraFiles;
  QLabel* lblWorkDir;
  TextBox* txtFName;
  DriveList* drvName;
  DirList* dirName;
  FileList* filName;
  QComboBox* cboName;
  QPushButton* cmdNameOK;
  QPushButton* cmdNameCancel;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void buildControls();
  void warn(const QString& text);

  ViewerState& state_;
  Prompter& prompter_;
  std::function<void()> end_program_;
  QString start_dir_;
  bool activated_ = false;
  bool loading_ = false;
  QPointer<MainForm> main_form_;
};

}  // namespace rillview

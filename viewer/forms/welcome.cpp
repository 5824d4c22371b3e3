/*
 * Runs the start window: a disclaimer, then a frame where the working directory is typed or
 * browsed for, then the hand-over to the main form. The first show runs Form_Activate, which
 * places the controls and fills the lists, and the disclaimer's button then reveals the frame. The
 * file browser passes its directory to txtOpenFile only through its OK button, and cmdCont_Click
 * works from that box alone. Continue stores the directory in the shared ViewerState, where
 * Form_Load finds it and answers through load_failed: after a failure this window stays, after a
 * success it closes.
 */
#include "forms/welcome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QScreen>
#include <algorithm>

#include "forms/file_browser.h"
#include "forms/file_selection.h"
#include "forms/form_style.h"
#include "forms/main_form.h"
#include "raster/paths.h"
#include "toolkit/events.h"

namespace rillview {

namespace {

constexpr int kFrameWidth = 600;  // fraWelcome, pixels
constexpr int kFrameHeight = 400;

const char* const kDisclaimer =
    "Disclaimer:         This program is accepted and used by the recipient upon the express "
    "understanding that the developers make no warranties, expressed or implied, concerning the "
    "accuracy, completeness, reliability or suitability for any one purpose, and that the "
    "developers shall be under no liability to any person by reason of any use made thereof.";

// Floor division, as the centring of the frame rounds toward minus infinity.
int floorHalf(int v) {
  // Plain integer division rounds toward zero, so negative values need their own branch: -5 gives
  // -((5 + 1) / 2) = -3, where -5 / 2 would give -2. Negative values come up when the window is
  // smaller than the frame.
  return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

}  // namespace

// The state and the prompter are held by reference and must outlive this window.
Welcome::Welcome(ViewerState& state, Prompter& prompter, QWidget* parent)
    : QWidget(parent), state_(state), prompter_(prompter), end_program_(endProgram) {
  setObjectName("Welcome");
  setWindowTitle("RillView - Terrain Drainage Network Viewer");
  applyFormLook(*this);
  buildControls();
}

void Welcome::buildControls() {
  lblDisclaimer = makeLabel(this, "lblDisclaimer", kDisclaimer, QRect(60, 60, 520, 170));
  lblDisclaimer->setWordWrap(true);
  lblDisclaimer->setMargin(12);
  // A plain QLabel leaves its background unpainted without this, and the grey set below would not
  // show.
  lblDisclaimer->setAutoFillBackground(true);
  {
    QPalette p = lblDisclaimer->palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    p.setColor(QPalette::WindowText, QColor(0, 0, 0));
    lblDisclaimer->setPalette(p);
    QFont f = lblDisclaimer->font();
    f.setBold(true);
    lblDisclaimer->setFont(f);
  }
  cmdDisclaimer = makeButton(this, "cmdDisclaimer", "Continue", QRect(270, 245, 100, 30));

  fraWelcome = makeFrame(this, "fraWelcome", "Welcome", QRect(0, 0, kFrameWidth, kFrameHeight));
  fraWelcome->setAutoFillBackground(false);
  fraWelcome->hide();
  // The controls that follow are children of the frame, so they move, show and hide with it.
  QWidget* f = fraWelcome;
  Label1 = makeLabel(f, "Label1", "RillView", QRect(20, 25, 560, 50));
  Label1->setAlignment(Qt::AlignCenter);
  {
    QFont big = Label1->font();
    big.setPixelSize(36);
    big.setBold(true);
    Label1->setFont(big);
    setTextColor(*Label1, kLabelYellow);
  }
  Label9 = makeLabel(f, "Label9", "Terrain Drainage Network Viewer", QRect(20, 80, 560, 22));
  Label8 = makeLabel(f, "Label8", "Rasters, Channel Networks and Model Grid Cells",
                     QRect(20, 102, 560, 22));
  Label4 =
      makeLabel(f, "Label4", "Agricultural Watershed Modelling Toolkit", QRect(20, 124, 560, 22));
  for (QLabel* l : {Label9, Label8, Label4}) {
    l->setAlignment(Qt::AlignCenter);
    QFont b = l->font();
    b.setBold(true);
    l->setFont(b);
  }
  Label10 = makeLabel(f, "Label10", "Enter Path Where Data Files Are Located - (Working Directory)",
                      QRect(40, 170, 520, 22));
  txtOpenFile = makeTextBox(f, "txtOpenFile", "", QRect(40, 195, 430, 26));
  cmdBrowse = makeButton(f, "cmdBrowse", "&Browse", QRect(480, 195, 80, 26));
  cmdCont = makeButton(f, "cmdCont", "&Continue", QRect(160, 250, 120, 32));
  cmdExit = makeButton(f, "cmdExit", "E&xit", QRect(320, 250, 120, 32));
  for (QPushButton* b : {cmdCont, cmdExit}) {
    QFont bold = b->font();
    bold.setBold(true);
    b->setFont(bold);
  }
  lblVersionNum = makeLabel(f, "lblVersionNum", "Version 2.03", QRect(40, 360, 200, 22));
  setTextColor(*lblVersionNum, kLabelYellow);
  lblWait = makeLabel(f, "lblWait", "Loading Initial Files --- Please Wait .......",
                      QRect(40, 300, 520, 24));
  lblWait->setAlignment(Qt::AlignCenter);
  lblWait->hide();

  const FileBrowserFrame files(
      f,
      {"fraFiles", "File Selection", "lblWorkDir", "txtFName", nullptr, nullptr, "drvName",
       "dirName", "filName", "cboName", "cmdNameOK", "cmdNameCancel", "&Cancel"},
      QRect(20, 20, 560, 360));
  // The holder goes out of scope at the end of this method, so its widget pointers are copied into
  // the members the handlers use.
  fraFiles = files.frame;
  // Built after its siblings, the browser lies above them in Qt's stacking order and covers most
  // of the welcome frame while it is shown.
  fraFiles->hide();
  lblWorkDir = files.label;
  txtFName = files.text;
  {
    QPalette p = txtFName->palette();
    p.setColor(QPalette::Base, QColor(192, 192, 192));
    txtFName->setPalette(p);
  }
  drvName = files.drives;
  dirName = files.dirs;
  filName = files.files;
  cboName = files.filter;
  cmdNameOK = files.ok;
  cmdNameCancel = files.cancel;

  connect(cmdDisclaimer, &QPushButton::clicked, this, &Welcome::cmdDisclaimer_Click);
  connect(cmdBrowse, &QPushButton::clicked, this, &Welcome::cmdBrowse_Click);
  // QComboBox sends activated only for a choice by the user, not for changes made in code, so
  // Form_Activate has to set the first pattern itself.
  connect(cboName, &QComboBox::activated, this, [this](int) { cboName_Click(); });
  connect(drvName, &DriveList::changed, this, &Welcome::drvName_Change);
  connect(dirName, &DirList::changed, this, &Welcome::dirName_Change);
  connect(dirName, &DirList::changeFailed, this, &Welcome::dirName_PathNotFound);
  connect(dirName, &DirList::clickEvent, this, &Welcome::dirName_Click);
  connect(filName, &FileList::doubleClickEvent, this, &Welcome::filName_DblClick);
  connect(cmdNameOK, &QPushButton::clicked, this, &Welcome::cmdNameOK_Click);
  connect(cmdNameCancel, &QPushButton::clicked, this, &Welcome::cmdNameCancel_Click);
  connect(cmdCont, &QPushButton::clicked, this, &Welcome::cmdCont_Click);
  connect(cmdExit, &QPushButton::clicked, this, &Welcome::cmdExit_Click);
}

// Children losing the focus while the window is torn down must not reach
// handlers of a half-destroyed form.
Welcome::~Welcome() {
  // The child widgets are deleted by QWidget's destructor, after Welcome's own members are gone.
  // findChildren searches all levels, so the controls inside both frames are cut off too.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void Welcome::warn(const QString& text) {
  prompter_.message(text, Icon::Warning);
}

void Welcome::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Qt sends a show event each time the window is shown again; without the flag a later one would
  // reset the chosen directory and filter.
  if (!activated_) {
    activated_ = true;
    Form_Activate();
  }
}

// Runs at the first show rather than in the constructor, because the screen class and the centring
// depend on the width and height the window has by then. A window 800 pixels wide puts the
// 600-pixel frame at x 100.
void Welcome::Form_Activate() {
  state_.screen_class = screenClassForWidth(width());
  fraWelcome->move(floorHalf(width() - fraWelcome->width()),
                   floorHalf(height() - fraWelcome->height()));
  // The disclaimer sits where the frame will appear.
  lblDisclaimer->move(fraWelcome->x() + 40, fraWelcome->y() + 60);
  // Both x offsets centre their control in the frame: 40 + 520 + 40 and 250 + 100 + 250 each make
  // its 600 pixels.
  cmdDisclaimer->move(fraWelcome->x() + 250, fraWelcome->y() + 245);
  fillFilterBox(*cboName, welcomeFileFilters());
  filName->setPattern(selectedPattern(*cboName, welcomeFileFilters()));
  QString start = QDir::currentPath();
  // A start directory that does not exist leaves the list at the current directory.
  // cmdDisclaimer_Click still puts it in the box as given, and cmdCont_Click then checks it.
  if (!start_dir_.isEmpty() && QFileInfo(start_dir_).isDir()) start = start_dir_;
  dirName->setPath(start);
}

void Welcome::cmdDisclaimer_Click() {
  lblDisclaimer->hide();
  cmdDisclaimer->hide();
  txtOpenFile->setText(start_dir_.isEmpty() ? dirName->path() : start_dir_);
  fraWelcome->show();
}

void Welcome::cmdBrowse_Click() {
  fraFiles->show();
}

void Welcome::cboName_Click() {
  filName->setPattern(selectedPattern(*cboName, welcomeFileFilters()));
}

void Welcome::drvName_Change() {
  QString drive = drvName->drive();
  if (!dirName->setPath(drive)) {
    beep();
    warn("ERROR - Error Reading Drive " + drive);
    // The drive list goes back to the path the directory list reports, so that the two agree after
    // a failed change.
    drvName->setDrive(dirName->path());
  }
}

// Keeps the file list and the browser's text box in step with the directory. When the files cannot
// be listed, dirName_PathNotFound warns and moves the directory list to the root.
void Welcome::dirName_Change() {
  QString path = dirName->path();
  bool ok = filName->setPath(path);
  txtFName->setText(path);
  if (!ok) dirName_PathNotFound(path);
}

void Welcome::dirName_PathNotFound(const QString& path) {
  beep();
  warn("ERROR - Path " + path + "Not Found!");
  dirName->setPath(QDir::rootPath());
}

void Welcome::dirName_Click() {
  filName->setPath(dirName->path());
  txtFName->setText(dirName->path());
}

// Only the browser's own box gets the file's path; txtOpenFile takes a directory and is set by
// cmdNameOK_Click.
void Welcome::filName_DblClick() {
  txtFName->setText(joinDirFile(dirName->path(), filName->fileName()));
  fraFiles->hide();
}

// Takes the directory even after a file was double-clicked, and replaces the file's path in
// txtFName with it.
void Welcome::cmdNameOK_Click() {
  txtFName->setText(dirName->path());
  txtOpenFile->setText(dirName->path());
  fraFiles->hide();
}

void Welcome::cmdNameCancel_Click() {
  fraFiles->hide();
}

void Welcome::cmdCont_Click() {
  // The flow-vector read yields to events; a second Continue meanwhile is ignored.
  if (loading_) return;
  // The directory is used as typed, blanks trimmed; its case is kept.
  txtOpenFile->setText(txtOpenFile->text().trimmed());
  state_.raster.work_dir = work_dir_from_text(txtOpenFile->text().toStdString());
  // Both paths are stored before the check, so a refused directory stays in the shared state until
  // the next Continue overwrites it.
  state_.raster.control_path = state_.raster.work_dir + "karvencnt.inp";

  QString control = QString::fromStdString(state_.raster.control_path);
  QFile probe(control);
  // The isFile test turns away a directory of that name, and the trial opening shows that the file
  // can be read.
  if (!QFileInfo(control).isFile() || !probe.open(QIODevice::ReadOnly)) {
    warn("Error --- Too Long or Invalid Path\\Filename or Karvencnt.Inp not found!");
    return;
  }
  probe.close();

  lblWait->show();
  // Paints at once: a queued repaint would wait for the event loop, and the notice could come
  // after much of the loading is done.
  repaint();
  setBusyCursor(true);
  auto* form = new MainForm(state_, prompter_);
  form->setEndProgram(end_program_);
  loading_ = true;
  // Loading comes before the form is shown, so a project that fails to load never puts a window on
  // the screen.
  form->Form_Load();
  loading_ = false;
  if (state_.load_failed == 1) {
    // The form was made without a parent and has not been shown, so nothing else would delete it.
    delete form;
    lblWait->hide();
    setBusyCursor(false);
    return;
  }
  setBusyCursor(false);
  // main_form_ is a QPointer, so it turns null by itself when the form is deleted on closing, and
  // mainForm() then returns null.
  main_form_ = form;
  form->setAttribute(Qt::WA_DeleteOnClose);
  // Maximised, so that a window manager keeps its frame, caption and close button on the screen;
  // un-maximised, it keeps most of the screen rather than the few pixels its contents hint at.
  if (const QScreen* screen = form->screen()) {
    const QRect free = screen->availableGeometry();
    // Four fifths of the free screen, but at least 800 x 600 where that fits: 1920 x 1080 gives
    // 1536 x 864, 900 x 700 gives 800 x 600, and a screen 700 wide is used in full width.
    const QSize normal(std::max(free.width() * 4 / 5, std::min(free.width(), 800)),
                       std::max(free.height() * 4 / 5, std::min(free.height(), 600)));
    form->resize(normal);
    form->move(free.topLeft() +
               QPoint((free.width() - normal.width()) / 2, (free.height() - normal.height()) / 2));
  }
  form->showMaximized();
  // The main form must be visible first, because by default a Qt application quits when its last
  // window closes.
  close();
}

void Welcome::cmdExit_Click() {
  end_program_();
}

}  // namespace rillview

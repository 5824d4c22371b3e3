/*
 * Builds the main window's controls, connects their signals to the form's handlers and works out
 * where the controls go. The constructor builds, connects and lays out in that order, since the
 * later steps use pointers that the earlier ones set. Two layouts share the same placing helpers:
 * layOutForScreen takes positions from a table for the screen class, while layOutForPage computes
 * them from the page's real size when eventFilter sees the page resized or shown. The viewer state
 * supplies the screen class, the picture on show and the legend to redraw.
 */
#include "forms/main_form.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QVBoxLayout>

#include "display/zoomplot.h"
#include "forms/file_browser.h"
#include "forms/form_style.h"
#include "toolkit/events.h"

namespace rillview {

namespace {

// Design sizes of the canvas and its viewport before the start-up lays the
// window out for the screen.
constexpr int kDesignCanvasSide = 1500;
constexpr int kDesignViewportWidth = 521;
constexpr int kDesignViewportHeight = 321;
constexpr int kFontPixels = 11;
constexpr int kScrollBarThickness = 17;
// The longest texts of the boxes: a 16-bit count, a raster value (99999999 stands for "none"), a
// resolution or size in metres as the terrain program writes it.
constexpr const char* kLongestCount = "32767";
constexpr const char* kLongestValue = "99999999";
constexpr const char* kLongestMetres = "100.000";
constexpr int kTextBoxMargins = 12;  // frame, inner margins and cursor of a text box, pixels
constexpr int kRowHeight = 20;       // pixels per row of the top band and the option row
constexpr int kReadoutLines = 4;     // the map read-out above the legend: x, y, the value (2 lines)
constexpr int kLegendWidth = 170;    // the legend beside the viewport
constexpr int kLegendGap = 6;
// The smallest page the controls reflow to: a 800 x 600 screen less a window frame.
constexpr int kMinPageWidth = 780;
constexpr int kMinPageHeight = 540;

}  // namespace

// Looks positions up instead of computing them. Any class other than the two tested gets the last
// row, so the caller needs no check. layOutForPage reads the 1024 row on every screen, to get the
// width of the button strip.
MainLayout mainLayoutFor(int screen_class) {
  if (screen_class == kScreen1024) return {900, 615, 720, 80, 700, 995};
  if (screen_class == kScreen800) return {685, 455, 561, 80, 540, 780};
  return {521, 340, 442, 0, 422, 615};
}

MainForm::MainForm(ViewerState& state, Prompter& prompter, QWidget* parent)
    : QWidget(parent), state_(state), prompter_(prompter), end_program_(endProgram) {
  setObjectName("MainForm");
  setWindowTitle("RillView - Terrain Drainage Network Viewer");
  // The controls inherit this font, and labels, check boxes and text boxes are measured with it,
  // so it is set before any of them is placed.
  QFont f = font();
  f.setPixelSize(kFontPixels);
  setFont(f);
  applyFormLook(*this);
  // The controls lie at fixed places on a page; a window smaller than the page scrolls it.
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("scrollPage");
  scroll_->setFrameShape(QFrame::NoFrame);
  // The scroll area stretches the page to fill its viewport but not below the page's minimum size;
  // below that it shows scroll bars.
  scroll_->setWidgetResizable(true);
  page_ = new QWidget;
  page_->setObjectName("page");
  // The page covers the form, so it needs the background itself.
  applyFormLook(*page_);
  scroll_->setWidget(page_);
  // Down to this page the controls reflow to the window; a smaller window scrolls the page.
  page_->setMinimumSize(minimumPage());
  // Sends the page's resize and show events through eventFilter, which lays the controls out
  // again.
  page_->installEventFilter(this);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(scroll_);
  // The builders run before connectHandlers because it dereferences the controls. It also means
  // that the starting states set in them, such as a checked option, do not call the form's
  // handlers.
  buildControls();
  buildCanvas();
  buildOptionFrames();
  buildResultsFrame();
  connectHandlers();
  layOutForScreen();
  // The design sizes hold until the start-up has read the project.
  picPlot->resize(kDesignViewportWidth, kDesignViewportHeight);
  // Has to follow layOutForScreen, which shrinks picTemp to the viewport. picTemp is a child of
  // picPlot, so only a 521 x 321 part of its 1500 x 1500 pixels can be seen at a time.
  picTemp->resize(kDesignCanvasSide, kDesignCanvasSide);
}

// Children losing the focus while the window is torn down must not reach
// handlers of a half-destroyed form.
MainForm::~MainForm() {
  // The search goes through all levels, down to controls inside nested frames. The children
  // themselves are deleted later, in the QWidget destructor, when the members of this class are
  // already gone, so the connections are cut here while the handlers can still run.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void MainForm::warn(const QString& text) {
  prompter_.message(text, Icon::Warning);
}

// Creates the controls of the top band, button strip, option row and legend column, all as
// children of the page and without a rectangle. The placing methods give them their geometry, so a
// control added here must also be added to one of those methods.
void MainForm::buildControls() {
  QWidget* w = page_;
  lblNumRC = makeLabel(w, "lblNumRC", "Number of");
  lblRows = makeLabel(w, "lblRows", "Rows:");
  txtRows = makeTextBox(w, "txtRows", "");
  lblCols = makeLabel(w, "lblCols", "Cols:");
  txtCols = makeTextBox(w, "txtCols", "");
  txtFilename = makeTextBox(w, "txtFilename", "");
  cmdFile = makeButton(w, "cmdFile", "&File");
  cmdExit = makeButton(w, "cmdExit", "E&xit");

  cmdPlot = makeButton(w, "cmdPlot", "&Plot");
  cmdResults = makeButton(w, "cmdResults", QString::fromUtf8("Plot Res&ults\u2026"));
  txtMinVal = makeTextBox(w, "txtMinVal", "Minimum");
  txtMaxVal = makeTextBox(w, "txtMaxVal", "Maximum");

  picBar = new PictureBox(w);
  picBar->setObjectName("picBar");
  chkMagnify = makeCheckBox(w, "chkMagnify", "Magnify = 1");
  chkGrid = makeCheckBox(w, "chkGrid", "Grid");

  cmdSaveBMP = makeButton(w, "cmdSaveBMP", "&Save");
  cmdSaveShade = makeButton(w, "cmdSaveShade", "Save &Area");
  // Starts disabled, so it cannot be clicked until it is enabled.
  cmdSaveShade->setEnabled(false);
  cmdLoadBMP = makeButton(w, "cmdLoadBMP", "&Load");
  cmdClearBMP = makeButton(w, "cmdClearBMP", "&Clear");
  cmdPrint = makeButton(w, "cmdPrint", "P&rint");
  cmdClip = makeButton(w, "cmdClip", "C&lpbrd");
  cmdDemo = makeButton(w, "cmdDemo", "&Demo");

  lblMouse = makeLabel(w, "lblMouse", "KARVEN");
  txtMouseX = makeTextBox(w, "txtMouseX", "1");
  txtMouseY = makeTextBox(w, "txtMouseY", "1");
  lblCurrent = makeLabel(w, "lblCurrent", "Current:");
  txtOut3 = makeTextBox(w, "txtOut3", "");
  lblMapXY = makeLabel(w, "lblMapXY", "");
  picLegend = new PictureBox(w);
  picLegend->setObjectName("picLegend");
  // The same colour as the page, so an empty legend does not stand out as a box.
  picLegend->canvas().setBackColor(kFormBackground);
  chkHillshade = makeCheckBox(w, "chkHillshade", "Hillshade");
  chkLogArea = makeCheckBox(w, "chkLogArea", "Log Area");

  cmdTorva = makeButton(w, "cmdTorva", "&TORVA");
  lblDEMSize = makeLabel(w, "lblDEMSize", "Input DEM Size Meters:");
  txtDEMSize = makeTextBox(w, "txtDEMSize", "30");
  // A disabled box still shows values set by the program but takes no typing; the same holds for
  // txtTORVA and txtTorvameter below.
  txtDEMSize->setEnabled(false);
  lblTORVA = makeLabel(w, "lblTORVA", "Grid Cell Size Acres:");
  txtTORVA = makeTextBox(w, "txtTORVA", "");
  txtTORVA->setEnabled(false);
  lblPixPerGrid = makeLabel(w, "lblPixPerGrid", "Rasters per side of cell:");
  txtTorvapix = makeTextBox(w, "txtTorvapix", "1");
  lblTorvameter = makeLabel(w, "lblTorvameter", "Horizontal Resolution(m):");
  txtTorvameter = makeTextBox(w, "txtTorvameter", "");
  txtTorvameter->setEnabled(false);
  lblNewRowCol = makeLabel(w, "lblNewRowCol", "New DEM Rows   Cols");
  txtNewRows = makeTextBox(w, "txtNewRows", "");
  txtNewCols = makeTextBox(w, "txtNewCols", "");
  cmdRecalc = makeButton(w, "cmdRecalc", "&Rescale ");
  cmdRecalc->setEnabled(false);  // rescaling is not offered
  chkTorvaSelect = makeCheckBox(w, "chkTorvaSelect", "Plot Cell");
  lblTorvaRowCol = makeLabel(w, "lblTorvaRowCol", "TORVA");
  txtTorvaX = makeTextBox(w, "txtTorvaX", "1");
  txtTorvaY = makeTextBox(w, "txtTorvaY", "1");
  hsbCol = makeScrollBar(w, "hsbCol", Qt::Horizontal);
  hsbRow = makeScrollBar(w, "hsbRow", Qt::Vertical);
  hsbCol->hide();
  hsbRow->hide();
  // Holds the addresses of the member pointers, so that the loop can assign the members
  // themselves. The order matches the numbers in the names and the places that placeButtonStrip
  // gives them.
  CheckBox** pad[] = {&Check1, &Check2, &Check3, &Check4, &Check5,
                      &Check6, &Check7, &Check8, &Check9};
  for (int i = 0; i < 9; ++i) {
    // The name is kept in a variable so that its characters stay valid while makeCheckBox reads
    // them.
    QByteArray name = "Check" + QByteArray::number(i + 1);
    *pad[i] = makeCheckBox(w, name.constData(), "");
    (*pad[i])->hide();
  }
  // The centre of the pad stands for the chosen cell itself.
  Check5->setCheckState(Qt::PartiallyChecked);

  chkAmorph = makeCheckBox(w, "chkAmorph", "Amorphous");
  // Set before the handlers are connected, so it does not run chkAmorph_Click.
  chkAmorph->setCheckState(Qt::Checked);
  chkShading = makeCheckBox(w, "chkShading", "Shading");
  chkShading->setEnabled(false);
  chkCSAMSCL = makeCheckBox(w, "chkCSAMSCL", "CSA/MSCL");
  chkContrib = makeCheckBox(w, "chkContrib", "Cont. Area (h) = 0");
  txtOut1 = makeTextBox(w, "txtOut1", "");
  txtOut2 = makeTextBox(w, "txtOut2", "");
  txtOut1->hide();
  txtOut2->hide();
}

// Builds the viewport and what lies in it. picPlot is the window onto the pictures, and picTemp,
// picTorva and picAmorp are its children, so each is clipped to it and moves with it. The last two
// start hidden and were created after picTemp, so they lie above it once shown.
void MainForm::buildCanvas() {
  picPlot = new PictureBox(page_);
  picPlot->setObjectName("picPlot");
  picPlot->canvas().setBackColor(QColor(0, 0, 0));
  picTemp = new PictureBox(picPlot);
  picTemp->setObjectName("picTemp");
  picTemp->canvas().setBackColor(QColor(0, 0, 0));
  picTorva = new PictureBox(picPlot);
  picTorva->setObjectName("picTorva");
  picTorva->canvas().setBackColor(kZoomBackground);
  picTorva->canvas().setForeColor(kZoomText);
  picTorva->hide();
  // A child of picTorva, so it appears and disappears with that picture; the return button of
  // picAmorp works the same way.
  cmdTorvaReturn = makeButton(picTorva, "cmdTorvaReturn", "Return", QRect(4, 4, 70, 24));
  picAmorp = new PictureBox(picPlot);
  picAmorp->setObjectName("picAmorp");
  picAmorp->hide();
  cmdAmorpReturn = makeButton(picAmorp, "cmdAmorpReturn", "Return", QRect(4, 4, 70, 24));
  // The scroll bars and the information panel are children of the page, not of picPlot, so the
  // viewport does not clip them and the layout methods must place them separately.
  hsbScrollLR = makeScrollBar(page_, "hsbScrollLR", Qt::Horizontal);
  vsbScrollTB = makeScrollBar(page_, "vsbScrollTB", Qt::Vertical);

  picAmorpInfo = new PictureBox(page_);
  picAmorpInfo->setObjectName("picAmorpInfo");
  picAmorpInfo->hide();
  cmdAmorpInfoSave = makeButton(picAmorpInfo, "cmdAmorpInfoSave", "Sa&ve", QRect(8, 4, 60, 22));
  cmdAmorpInfoHide = makeButton(picAmorpInfo, "cmdAmorpInfoHide", "&Hide", QRect(74, 4, 60, 22));

  // Lies on the canvas itself, so it moves along when picTemp is moved inside the viewport.
  fraGrid = makeFrame(picTemp, "fraGrid", "Grid Options", QRect(10, 10, 250, 150));
  fraGrid->hide();
  // The colour and plane options each have a frame of their own as parent, so one of each can be
  // chosen at the same time: black and image at the start. In the 250 pixel frame the two take x 8
  // to 120 and 128 to 240, and the buttons below line up with them.
  fraGrdColor = makeFrame(fraGrid, "fraGrdColor", "Color", QRect(8, 20, 112, 88));
  optGrdBlack = makeOption(fraGrdColor, "optGrdBlack", "Black", QRect(8, 18, 100, 20));
  optGrdWhite = makeOption(fraGrdColor, "optGrdWhite", "White", QRect(8, 40, 100, 20));
  optGrdColBar = makeOption(fraGrdColor, "optGrdColBar", "Color Bar", QRect(8, 62, 100, 20));
  optGrdBlack->setChecked(true);
  fraGrdPlane = makeFrame(fraGrid, "fraGrdPlane", "Plane", QRect(128, 20, 112, 88));
  optGrdImage = makeOption(fraGrdPlane, "optGrdImage", "Image", QRect(8, 18, 100, 20));
  optGrdGraph = makeOption(fraGrdPlane, "optGrdGraph", "Graphics", QRect(8, 40, 100, 20));
  optGrdClear = makeOption(fraGrdPlane, "optGrdClear", "Clear", QRect(8, 62, 100, 20));
  optGrdImage->setChecked(true);
  // The option is visible but cannot be chosen while it is disabled.
  optGrdClear->setEnabled(false);
  cmdGrdDraw = makeButton(fraGrid, "cmdGrdDraw", "Draw &Grid", QRect(8, 116, 112, 26));
  cmdGrdCancel = makeButton(fraGrid, "cmdGrdCancel", "Ca&ncel", QRect(128, 116, 112, 26));
  lblBorderLocate = makeLabel(page_, "lblBorderLocate", "Locating Border Pixels. Please Wait....");
  lblBorderLocate->hide();
}

// Builds the three plot option frames and the file browser, all hidden at first. They get fixed
// places on the page, and neither layout method moves them.
void MainForm::buildOptionFrames() {
  // The three option frames share this rectangle, so if two were shown at once, one would cover
  // the other.
  const QRect frame(100, 90, 480, 150);
  fraNetwOpt = makeFrame(page_, "fraNetwOpt", "Channel Network Options:", frame);
  optNetOrder =
      makeOption(fraNetwOpt, "optNetOrder", "Plot Strahler Stream Order", QRect(10, 24, 460, 22));
  optNetColor = makeOption(fraNetwOpt, "optNetColor", "Plot Solid Color", QRect(10, 50, 460, 22));
  // One option is checked in each frame, so pressing its OK button without choosing finds a
  // selection.
  optNetOrder->setChecked(true);
  cmdNetOK = makeButton(fraNetwOpt, "cmdNetOK", "&Ok", QRect(390, 112, 80, 28));

  fraBorderOpt = makeFrame(page_, "fraBorderOpt", "Boundary Plot Options:", frame);
  optPlotAll = makeOption(fraBorderOpt, "optPlotAll", "Plot All Points", QRect(10, 24, 460, 22));
  optPlotBorder =
      makeOption(fraBorderOpt, "optPlotBorder", "Plot Border Only ", QRect(10, 50, 460, 22));
  optPlotAll->setChecked(true);
  cmdBorderOK = makeButton(fraBorderOpt, "cmdBorderOK", "&OK", QRect(390, 112, 80, 28));

  fraSubOpt = makeFrame(page_, "fraSubOpt", "Subwatershed Options:", frame);
  optSubPlotComb = makeOption(fraSubOpt, "optSubPlotComb",
                              "Plot Combined     (Left, Right, Source Area will be plotted as a "
                              "single color for each subwatershed area.)",
                              QRect(10, 24, 460, 22));
  optSubPlotSep = makeOption(fraSubOpt, "optSubPlotSep",
                             "Plot Separate      (Left, Right, Source Areas will be plotted as "
                             "separate colors for each subwatershed area.)",
                             QRect(10, 50, 460, 22));
  optSubPlotBorder =
      makeOption(fraSubOpt, "optSubPlotBorder", "Plot Border Only", QRect(10, 76, 460, 22));
  optSubPlotComb->setChecked(true);
  cmdSubOK = makeButton(fraSubOpt, "cmdSubOK", "&Ok", QRect(390, 112, 80, 28));
  for (QGroupBox* f : {fraNetwOpt, fraBorderOpt, fraSubOpt}) f->hide();

  // A local object is enough: it holds only pointers, and the widgets belong to the page. The
  // members below take over those pointers before it goes out of scope. The names are given by
  // position, so their order must match FileBrowserNames.
  const FileBrowserFrame files(page_,
                               {"fraFileSelect", "File Selection:", "lblWRK", "txtWrkDir",
                                "chkWrkDir", " Change Working Directory", "drvBox2", "dirBox2",
                                "filBox2", "cboBox2", "cmdOK2", "cmdCancel2", "Ca&ncel"},
                               QRect(100, 90, 500, 320));
  fraFileSelect = files.frame;
  lblWRK = files.label;
  txtWrkDir = files.text;
  // The working directory cannot be typed while this box is disabled; the check box below it has
  // its own handler, chkWrkDir_Click.
  txtWrkDir->setEnabled(false);
  chkWrkDir = files.check;
  drvBox2 = files.drives;
  dirBox2 = files.dirs;
  filBox2 = files.files;
  cboBox2 = files.filter;
  cmdOK2 = files.ok;
  cmdCancel2 = files.cancel;
  fraFileSelect->hide();
}

// Connects each signal to its handler once, after all the controls exist. Calling it a second time
// would make the handlers run twice for each event.
void MainForm::connectHandlers() {
  connect(chkWrkDir, &CheckBox::clickEvent, this, &MainForm::chkWrkDir_Click);
  connect(txtRows, &TextBox::lostFocus, this, &MainForm::txtRows_LostFocus);
  connect(txtCols, &TextBox::lostFocus, this, &MainForm::txtCols_LostFocus);
  connect(txtFilename, &TextBox::doubleClickEvent, this, &MainForm::txtFilename_DblClick);
  connect(cmdFile, &QPushButton::clicked, this, &MainForm::cmdFile_Click);
  connect(drvBox2, &DriveList::changed, this, &MainForm::drvBox2_Change);
  connect(dirBox2, &DirList::changed, this, &MainForm::dirBox2_Change);
  // A directory change has two outcomes with a signal each, so a failed change reaches its own
  // handler and not dirBox2_Change.
  connect(dirBox2, &DirList::changeFailed, this, &MainForm::dirBox2_PathNotFound);
  connect(dirBox2, &DirList::clickEvent, this, &MainForm::dirBox2_Click);
  // The activated signal comes only from a choice by the user, even of the entry already selected,
  // so filling the box or setting its index from code does not run the handler. The lambda drops
  // the index that the signal carries.
  connect(cboBox2, &QComboBox::activated, this, [this](int) { cboBox2_Click(); });
  connect(filBox2, &FileList::doubleClickEvent, this, &MainForm::filBox2_DblClick);
  connect(cmdOK2, &QPushButton::clicked, this, &MainForm::cmdOK2_Click);
  connect(cmdCancel2, &QPushButton::clicked, this, &MainForm::cmdCancel2_Click);
  connect(cmdExit, &QPushButton::clicked, this, &MainForm::cmdExit_Click);
  // Unlike activated, valueChanged is also sent when code moves the bar or when a new range forces
  // its value to change, so these handlers run in those cases too.
  connect(hsbScrollLR, &QScrollBar::valueChanged, this, &MainForm::hsbScrollLR_Change);
  connect(vsbScrollTB, &QScrollBar::valueChanged, this, &MainForm::vsbScrollTB_Change);
  connect(picBar, &PictureBox::mouseDown, this, &MainForm::picBar_MouseDown);
  connect(hsbCol, &QScrollBar::valueChanged, this, &MainForm::hsbCol_Change);
  connect(hsbRow, &QScrollBar::valueChanged, this, &MainForm::hsbRow_Change);
  connect(chkMagnify, &CheckBox::clickEvent, this, &MainForm::chkMagnify_Click);
  connect(cmdPlot, &QPushButton::clicked, this, &MainForm::cmdPlot_Click);
  connect(cmdNetOK, &QPushButton::clicked, this, &MainForm::cmdNetOK_Click);
  connect(cmdBorderOK, &QPushButton::clicked, this, &MainForm::cmdBorderOK_Click);
  connect(cmdSubOK, &QPushButton::clicked, this, &MainForm::cmdSubOK_Click);
  connect(cmdResults, &QPushButton::clicked, this, &MainForm::cmdResults_Click);
  connect(cmdResultsOK, &QPushButton::clicked, this, &MainForm::cmdResultsOK_Click);
  connect(cmdResultsCancel, &QPushButton::clicked, this, &MainForm::cmdResultsCancel_Click);
  connect(chkGrid, &CheckBox::clickEvent, this, &MainForm::chkGrid_Click);
  connect(optGrdBlack, &OptionButton::clickEvent, this, &MainForm::optGrdBlack_Click);
  connect(optGrdWhite, &OptionButton::clickEvent, this, &MainForm::optGrdWhite_Click);
  connect(optGrdImage, &OptionButton::clickEvent, this, &MainForm::optGrdImage_Click);
  connect(optGrdGraph, &OptionButton::clickEvent, this, &MainForm::optGrdGraph_Click);
  connect(optGrdClear, &OptionButton::clickEvent, this, &MainForm::optGrdClear_Click);
  connect(cmdGrdDraw, &QPushButton::clicked, this, &MainForm::cmdGrdDraw_Click);
  connect(cmdGrdCancel, &QPushButton::clicked, this, &MainForm::cmdGrdCancel_Click);
  connect(cmdClearBMP, &QPushButton::clicked, this, &MainForm::cmdClearBMP_Click);
  connect(cmdSaveBMP, &QPushButton::clicked, this, &MainForm::cmdSaveBMP_Click);
  connect(cmdSaveShade, &QPushButton::clicked, this, &MainForm::cmdSaveShade_Click);
  connect(cmdLoadBMP, &QPushButton::clicked, this, &MainForm::cmdLoadBMP_Click);
  connect(cmdPrint, &QPushButton::clicked, this, &MainForm::cmdPrint_Click);
  connect(cmdClip, &QPushButton::clicked, this, &MainForm::cmdClip_Click);
  connect(cmdDemo, &QPushButton::clicked, this, &MainForm::cmdDemo_Click);
  picTemp->setMouseTracking(true);  // the read-out follows the pointer without a button
  connect(picTemp, &PictureBox::mouseDown, this, &MainForm::picTemp_MouseDown);
  connect(picTemp, &PictureBox::mouseMove, this, &MainForm::picTemp_MouseMove);
  connect(picTemp, &PictureBox::wheelTurned, this, &MainForm::picTemp_Wheel);
  connect(picTemp, &PictureBox::dragged, this, &MainForm::picTemp_Drag);
  connect(chkAmorph, &CheckBox::clickEvent, this, &MainForm::chkAmorph_Click);
  connect(chkContrib, &CheckBox::clickEvent, this, &MainForm::chkContrib_Click);
  connect(chkCSAMSCL, &CheckBox::clickEvent, this, &MainForm::chkCSAMSCL_Click);
  connect(cmdAmorpInfoSave, &QPushButton::clicked, this, &MainForm::cmdAmorpInfoSave_Click);
  connect(cmdAmorpInfoHide, &QPushButton::clicked, this, &MainForm::cmdAmorpInfoHide_Click);
  connect(cmdAmorpReturn, &QPushButton::clicked, this, &MainForm::cmdAmorpReturn_Click);
  connect(txtTorvapix, &TextBox::lostFocus, this, &MainForm::txtTorvapix_LostFocus);
  connect(txtTorvaX, &TextBox::lostFocus, this, &MainForm::txtTorvaX_LostFocus);
  connect(txtTorvaY, &TextBox::lostFocus, this, &MainForm::txtTorvaY_LostFocus);
  // Queued so that the selection is made after the event that gave the focus has been dealt with.
  // When the focus comes from a mouse click, the press would otherwise place the cursor and clear
  // the selection again.
  connect(txtTorvaX, &TextBox::gotFocus, txtTorvaX, &QLineEdit::selectAll, Qt::QueuedConnection);
  connect(txtTorvaY, &TextBox::gotFocus, txtTorvaY, &QLineEdit::selectAll, Qt::QueuedConnection);
  // The number k is captured by value, so each box keeps its own number, 1 to 9, and they can
  // share one handler.
  for (int k = 1; k <= 9; ++k)
    connect(padBox(k), &CheckBox::clickEvent, this, [this, k] { Check_Click(k); });
  connect(chkTorvaSelect, &CheckBox::clickEvent, this, &MainForm::chkTorvaSelect_Click);
  connect(cmdTorva, &QPushButton::clicked, this, &MainForm::cmdTorva_Click);
  connect(cmdTorvaReturn, &QPushButton::clicked, this, &MainForm::cmdTorvaReturn_Click);
  connect(picTorva, &PictureBox::doubleClickEvent, this, &MainForm::picTorva_DblClick);
}

// Places the band's controls in reading order, wrapping at right, and returns the y just below the
// last row so that the caller can put the viewport under it. Each call starts again from the top
// left corner, so it can be repeated for any width. A control left out here keeps its old
// geometry.
int MainForm::placeTopBand(int right) {
  // Every text box is wide enough for the longest value it shows.
  auto fit = [](const TextBox* box, const char* longest) {
    // Measured with the box's own font: if "32767" takes 35 pixels, the box becomes 47 wide.
    return QFontMetrics(box->font()).horizontalAdvance(QString::fromLatin1(longest)) +
           kTextBoxMargins;
  };
  // The file name box has no longest text to measure, so its width depends on the screen class
  // instead.
  const int narrow = state_.screen_class == kScreen640 ? 120 : 220;
  // Rows start at y 2 and are 20 apart, so a band of four rows returns 82.
  RowPlacer top(4, 2, right, kRowHeight);
  top.place(lblNumRC);
  top.place(lblRows);
  top.place(txtRows, fit(txtRows, kLongestCount));
  top.place(lblCols);
  top.place(txtCols, fit(txtCols, kLongestCount));
  top.place(txtFilename, narrow);
  top.place(txtMinVal, fit(txtMinVal, kLongestValue));
  top.place(txtMaxVal, fit(txtMaxVal, kLongestValue));
  // A picture box has no text to measure, so its width must be given; with 0 it would be only as
  // wide as the padding.
  top.place(picBar, 257);
  top.place(lblMouse);
  top.place(txtMouseX, fit(txtMouseX, kLongestCount));
  top.place(txtMouseY, fit(txtMouseY, kLongestCount));
  top.place(lblCurrent);
  top.place(txtOut3, 80);
  top.place(lblDEMSize);
  top.place(txtDEMSize, fit(txtDEMSize, kLongestMetres));
  top.place(lblTORVA);
  top.place(txtTORVA, fit(txtTORVA, kLongestValue));
  top.place(lblPixPerGrid);
  top.place(txtTorvapix, fit(txtTorvapix, kLongestCount));
  top.place(lblTorvameter);
  top.place(txtTorvameter, fit(txtTorvameter, kLongestMetres));
  top.place(lblNewRowCol);
  top.place(txtNewRows, fit(txtNewRows, kLongestCount));
  top.place(txtNewCols, fit(txtNewCols, kLongestCount));
  top.place(chkTorvaSelect);
  top.place(lblTorvaRowCol);
  top.place(txtTorvaX, fit(txtTorvaX, kLongestCount));
  top.place(txtTorvaY, fit(txtTorvaY, kLongestCount));

  // This is the bottom of the last row even when that row is only partly filled.
  return top.bottom();
}

// Lays the window out from the table row for the screen class. It runs in the constructor, before
// the page has its real size; if the page is already visible, the last step replaces the result
// with the layout for its size.
void MainForm::layOutForScreen() {
  const MainLayout L = mainLayoutFor(state_.screen_class);
  // The class value itself serves as the screen's width in pixels here, less a margin of 6.
  const int band_right = state_.screen_class - 6;
  // The table gives the scroll bars' positions, and the viewport's corner follows from them: it
  // ends exactly where the bars begin.
  const int view_left = L.vscroll_left - L.plot_width;
  int view_top = L.hscroll_top - L.plot_height;

  const int band_bottom = placeTopBand(band_right);

  // When the band needs more rows than the table leaves above the viewport (the 640 class, with
  // boxes wide enough for their values), everything below it moves down rather than under it.
  const int shift = std::max(0, band_bottom + 2 - view_top);
  // With five band rows the band ends at 102. If the table puts the viewport at 82, shift is 102 +
  // 2 - 82 = 22, and the same 22 is added to the horizontal bar and the option row below, so
  // nothing overlaps. A short band gives 0 and leaves the table's places unchanged.
  view_top += shift;

  // Buttons down the left edge, then the pad that moves the chosen cell.
  placeButtonStrip(view_left, view_top);

  picPlot->setGeometry(view_left, view_top, L.plot_width, L.plot_height);
  // The three pictures get the viewport's size but keep their position inside it.
  for (PictureBox* p : {picTorva, picTemp, picAmorp}) p->resize(L.plot_width, L.plot_height);
  hsbScrollLR->setGeometry(view_left, L.hscroll_top + shift, L.plot_width, kScrollBarThickness);
  vsbScrollTB->setGeometry(L.vscroll_left, view_top, kScrollBarThickness, L.plot_height);
  // The panel takes the rightmost 260 pixels of the viewport at its full height.
  picAmorpInfo->setGeometry(view_left + L.plot_width - 260, view_top, 260, L.plot_height);
  lblBorderLocate->setGeometry(view_left + 10, view_top + 10, 300, 20);

  placeLegendColumn(L.vscroll_left + kScrollBarThickness + kLegendGap, view_top, L.plot_height);
  placeOptionRow(10 + L.option_left_add, L.option_top + shift, band_right);
  // A window already shown keeps the layout that fits it.
  if (page_->isVisible()) layOutForPage(page_->size());
}

// Stacks the buttons and, below them, the pad with its scroll bars. Everything hangs on view_top,
// so the strip moves down with the viewport when the band above grows. Hidden controls are placed
// as well and are in position when they are shown.
void MainForm::placeButtonStrip(int view_left, int view_top) {
  // Buttons start at x 4, so this leaves 4 pixels free before the viewport.
  const int strip_width = view_left - 8;
  int y = view_top;
  // The order here is the order on screen. The 13 buttons are 25 pixels apart, so the pad starts
  // 325 below view_top.
  for (QPushButton* b : {cmdPlot, cmdResults, cmdFile, cmdSaveBMP, cmdSaveShade, cmdLoadBMP,
                         cmdClearBMP, cmdPrint, cmdClip, cmdDemo, cmdTorva, cmdRecalc, cmdExit}) {
    b->setGeometry(4, y, strip_width, 23);
    y += 25;
  }
  // Three boxes to a row: i % 3 gives the column and i / 3 the row. Check5 has i = 4, so it goes
  // to column 1, row 1, at x 26 and y + 20, the centre of the pad.
  CheckBox* pad[] = {Check1, Check2, Check3, Check4, Check5, Check6, Check7, Check8, Check9};
  for (int i = 0; i < 9; ++i) pad[i]->setGeometry(6 + 20 * (i % 3), y + 2 + 18 * (i / 3), 18, 18);
  // The vertical bar is as tall as the three rows of 18 pixels beside it, and the horizontal one
  // lies just below them.
  hsbRow->setGeometry(68, y + 2, 16, 54);
  hsbCol->setGeometry(4, y + 58, 64, 16);
  txtOut1->setGeometry(4, y + 76, 40, 18);
  txtOut2->setGeometry(46, y + 76, 40, 18);
}

// Places the option check boxes and returns the y below their last row. Called with top 0, it
// returns the height they need, which is how layOutForPage measures them: two rows give 40.
int MainForm::placeOptionRow(int left, int top, int right) {
  RowPlacer options(left, top, right, kRowHeight);
  for (CheckBox* c : {chkGrid, chkMagnify, chkAmorph, chkShading, chkCSAMSCL, chkContrib,
                      chkHillshade, chkLogArea})
    options.place(c, c == chkContrib ? 180 : 0);  // room for a large area
  return options.bottom();
}

// Splits the column between the read-out text and the legend. With a line spacing of 13 the
// read-out takes 4 * 13 + 4 = 56 pixels, and a column 400 high leaves 344 for the legend. The
// height is taken from the label's font, so a larger font does not cut off the text.
void MainForm::placeLegendColumn(int left, int top, int height) {
  const int readout = kReadoutLines * lblMapXY->fontMetrics().lineSpacing() + 4;
  lblMapXY->setGeometry(left, top, kLegendWidth, readout);
  lblMapXY->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // At least one pixel high, even if the read-out alone fills the column.
  picLegend->setGeometry(left, top + readout, kLegendWidth, std::max(1, height - readout));
}

// The constructor sets this as the page's minimum size, and layOutForPage applies the same limits,
// so the two agree on when to stop shrinking.
QSize MainForm::minimumPage() {
  return {kMinPageWidth, kMinPageHeight};
}

// Lays the controls out when the page is resized or shown. The layout moves only controls inside
// the page and does not resize the page, so it does not trigger itself.
bool MainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    layOutForPage(page_->size());
  // Passing the result on leaves the event unconsumed, so the page still handles it as usual.
  return QWidget::eventFilter(watched, event);
}

// Fits the controls to the page's real size: band on top, option row at the bottom, button strip
// on the left, legend on the right, and the viewport in what remains. It sizes the viewport but
// not the pictures inside it, so the canvas keeps its size and is scrolled.
void MainForm::layOutForPage(QSize page) {
  // The lower limits apply even if a smaller size is passed in, so the sums below do not start
  // from a tiny page.
  const int width = std::max(page.width(), kMinPageWidth);
  const int height = std::max(page.height(), kMinPageHeight);
  const int right = width - 6;
  // The band comes first, because the number of rows it wraps to decides where everything below
  // starts.
  const int view_top = placeTopBand(right) + 2;
  const int view_left =
      mainLayoutFor(kScreen1024).vscroll_left - mainLayoutFor(kScreen1024).plot_width;
  // The option row wraps as the width asks; the viewport takes the height it leaves.
  const int option_rows = placeOptionRow(view_left, 0, right);
  const int view_width =
      std::max(1, right - view_left - kScrollBarThickness - kLegendGap - kLegendWidth);
  // On a page 540 high with view_top 84 and two option rows, this is 540 - 84 - 17 - 4 - 40 - 4 =
  // 391. The option row then starts at 84 + 391 + 17 + 4 = 496 and ends at 536, which leaves 4
  // pixels at the bottom.
  const int view_height =
      std::max(1, height - view_top - kScrollBarThickness - 4 - option_rows - 4);
  placeButtonStrip(view_left, view_top);
  picPlot->setGeometry(view_left, view_top, view_width, view_height);
  hsbScrollLR->setGeometry(view_left, view_top + view_height, view_width, kScrollBarThickness);
  vsbScrollTB->setGeometry(view_left + view_width, view_top, kScrollBarThickness, view_height);
  // Starts to the right of the vertical bar, in the width that view_width left free for the gap
  // and the legend.
  placeLegendColumn(view_left + view_width + kScrollBarThickness + kLegendGap, view_top,
                    view_height);
  picAmorpInfo->setGeometry(view_left + view_width - 260, view_top, 260, view_height);
  lblBorderLocate->setGeometry(view_left + 10, view_top + 10, 300, 20);
  // Repeats the trial placement, now below the horizontal bar.
  placeOptionRow(view_left, view_top + view_height + kScrollBarThickness + 4, right);
  // A smaller viewport still reaches the canvas's far edges.
  if (state_.current_picture == Picture::temp) {
    // The range needed is the canvas less the viewport: 1500 - 521 = 979. It is raised here and
    // not lowered, so the current scroll position stays valid and the picture does not jump during
    // a resize.
    hsbScrollLR->setMaximum(std::max(hsbScrollLR->maximum(), picTemp->width() - view_width));
    vsbScrollTB->setMaximum(std::max(vsbScrollTB->maximum(), picTemp->height() - view_height));
  }
  // placeLegendColumn may have changed the size of the legend's box, so the legend is drawn again
  // from the values kept in the state.
  if (state_.legend_shown) drawRasterLegend(picLegend->canvas(), state_.legend);
}

}  // namespace rillview

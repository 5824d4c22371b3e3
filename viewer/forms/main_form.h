#pragma once
// The viewer's working window. This file holds its controls, the start-up
// that loads a project from the working directory, the change of working
// directory, the row and column edits and the file selection frame.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/plot.h"
#include "forms/viewer_state.h"
#include "raster/flow_direction.h"
#include "raster/project_files.h"
#include "toolkit/click_controls.h"
#include "toolkit/file_lists.h"
#include "toolkit/picture_box.h"
#include "toolkit/prompter.h"
#include "toolkit/text_box.h"

namespace rillview {

// The captions of cmdPlot, which are also the state of a long command: idle, reading, drawing,
// tracing.
inline const QString kCaptionPlot = "&Plot";
inline const QString kCaptionQuitRead = "&Quit Read";
inline const QString kCaptionQuitPlot = "&Quit Plot";
inline const QString kCaptionQuitTrace = "&Quit Trace";

// Pixel positions that depend on the screen class.
struct MainLayout {
  int plot_width;       // viewport and canvas width
  int plot_height;      // viewport and canvas height
  int option_top;       // top of the six option check boxes
  int option_left_add;  // added to the left of the six option check boxes
  int hscroll_top;      // top of hsbScrollLR
  int vscroll_left;     // left of vsbScrollTB
};
MainLayout mainLayoutFor(int screen_class);

// The name Save writes: up to and including the last "." of the whole text, then "bmp"; with no
// "." the text followed by ".bmp".
QString bmpName(const QString& name);

class MainForm : public QWidget {
  Q_OBJECT
 public:
  MainForm(ViewerState& state, Prompter& prompter, QWidget* parent = nullptr);
  ~MainForm() override;

  void setEndProgram(std::function<void()> end) { end_program_ = std::move(end); }
  // On: an option frame that a plot shows is closed with its OK at once, so that the plot runs on
  // with the options selected beforehand (batch runs and tests). Off at start.
  void setOptionFramesAnswered(bool on) { option_frames_answered_ = on; }

  // Start-up: loads the project of work_dir; sets load_failed.
  void Form_Load();

  // Handlers, one per control event.
  void chkWrkDir_Click();
  void txtRows_LostFocus();
  void txtCols_LostFocus();
  void txtFilename_DblClick();
  void cmdFile_Click();
  void drvBox2_Change();
  void dirBox2_Change();
  void dirBox2_PathNotFound(const QString& path);
  void dirBox2_Click();
  void cboBox2_Click();
  void filBox2_DblClick();
  void cmdOK2_Click();
  void cmdCancel2_Click();
  void cmdExit_Click();
  void hsbScrollLR_Change();
  void vsbScrollTB_Change();
  // display, plotting
  void hsbCol_Change();
  void hsbRow_Change();
  void picBar_MouseDown(Qt::MouseButton button, double x, double y);
  void chkMagnify_Click();
  // Zoom and pan of the plot: the wheel zooms about the pointer (pos in canvas pixels), a drag
  // with the middle button pans.
  void picTemp_Wheel(QPointF pos, int steps);
  void picTemp_Drag(QPoint delta);
  void cmdPlot_Click();
  void cmdNetOK_Click();
  void cmdBorderOK_Click();
  void cmdSubOK_Click();
  // results on the map
  void cmdResults_Click();
  void cmdResultsOK_Click();
  void cmdResultsCancel_Click();
  // grid overlay
  void chkGrid_Click();
  void optGrdBlack_Click();
  void optGrdWhite_Click();
  void optGrdImage_Click();
  void optGrdGraph_Click();
  void optGrdClear_Click();
  void cmdGrdDraw_Click();
  void cmdGrdCancel_Click();
  // pictures
  void cmdClearBMP_Click();
  void cmdSaveBMP_Click();
  void cmdSaveShade_Click();  // the last trace as a boundary subset
  // Saves the picture of box as a BMP file under name as given (after "Overwrite: " when ask and
  // it exists); never over a file of the project or anything not a file. False after a message.
  bool savePicture(const PictureBox& box, const QString& name, bool ask);
  void cmdLoadBMP_Click();
  void cmdPrint_Click();
  void cmdClip_Click();
  void cmdDemo_Click();
  // click queries and their modes
  void picTemp_MouseDown(Qt::MouseButton button, double x, double y);
  void picTemp_MouseMove(Qt::MouseButtons buttons, double x, double y);
  // The click dispatcher on the raster a press names (before it is limited to the raster).
  void pressRaster(RasterCell start);
  void chkAmorph_Click();
  void chkContrib_Click();
  void chkCSAMSCL_Click();
  // amorphous subareas
  void cmdAmorpInfoSave_Click();
  void cmdAmorpInfoHide_Click();
  void cmdAmorpReturn_Click();
  void amorphplot(long long chindex, int sminr, int smaxr, int sminc, int smaxc);
  // Kalvor grid cells
  void txtTorvapix_LostFocus();
  void txtTorvaX_LostFocus();
  void txtTorvaY_LostFocus();
  void Check_Click(int box);  // Check1 .. Check9
  void chkTorvaSelect_Click();
  void cmdTorva_Click();
  void cmdTorvaReturn_Click();
  void picTorva_DblClick();
  void cellplot();
  void reachplot();

  // What picAmorpInfo shows, one printed line each.
  const std::vector<std::string>& informationLines() const { return information_lines_; }

  // The picture box that current_picture names.
  PictureBox* currentPictureBox() const;
  // Sets the canvas picTemp to width x height pixels; false, nothing changed, when a picture of
  // that size cannot be held.
  bool setCanvasSize(int width, int height);
  // Sets the magnification (raster/magnification.h) and sizes the canvas to the raster at it, at
  // least the viewport, keeping the raster under `anchor` (viewport pixels) where it is; the last
  // plot and the trace over it are drawn again at the new size. False, with a message and nothing
  // changed, when the picture cannot be held.
  bool applyMagnification(double factor, QPointF anchor);
  // The middle of the plot's viewport, the anchor of a zoom from the keyboard or the box.
  QPointF viewportCentre() const;

  // Reads a raster through readgrid with the hourglass, the row shown in
  // txtMouseY and a yield per row; shows readgrid's message when it fails.
  bool readRaster(const QString& file_name);

  // Lays the controls out over a page of the given size: the top band and the option row wrap,
  // the viewport and the legend take what is left. A page below the smallest the layout reflows
  // to keeps that smallest size, and the window scrolls it.
  void layOutForPage(QSize page);
  // The smallest page the layout reflows to.
  static QSize minimumPage();

  // project
  QLabel* lblNumRC;
  QLabel* lblRows;
  TextBox* txtRows;
  QLabel* lblCols;
  TextBox* txtCols;
  TextBox* txtFilename;
  QPushButton* cmdFile;
  QPushButton* cmdExit;
  // file selection
  QGroupBox* fraFileSelect;
  QLabel* lblWRK;
  TextBox* txtWrkDir;
  CheckBox* chkWrkDir;
  DriveList* drvBox2;
  DirList* dirBox2;
  FileList* filBox2;
  QComboBox* cboBox2;
  QPushButton* cmdOK2;
  QPushButton* cmdCancel2;
  // plotting
  QPushButton* cmdPlot;
  TextBox* txtMinVal;
  TextBox* txtMaxVal;
  QGroupBox* fraSubOpt;
  OptionButton* optSubPlotComb;
  OptionButton* optSubPlotSep;
  OptionButton* optSubPlotBorder;
  QPushButton* cmdSubOK;
  QGroupBox* fraNetwOpt;
  OptionButton* optNetOrder;
  OptionButton* optNetColor;
  QPushButton* cmdNetOK;
  QGroupBox* fraBorderOpt;
  OptionButton* optPlotAll;
  OptionButton* optPlotBorder;
  QPushButton* cmdBorderOK;
  // results on the map
  QPushButton* cmdResults;
  QGroupBox* fraResults;
  QLabel* lblResultsFile;
  QLabel* lblBand;
  QComboBox* cboBand;
  QLabel* lblScale;
  OptionButton* optScaleLinear;
  OptionButton* optScaleLog;
  OptionButton* optScaleQuantile;
  CheckBox* chkResultsOver;
  QPushButton* cmdResultsOK;
  QPushButton* cmdResultsCancel;
  // display
  PictureBox* picBar;
  PictureBox* picPlot;
  PictureBox* picTemp;
  PictureBox* picTorva;
  PictureBox* picAmorp;
  QScrollBar* hsbScrollLR;
  QScrollBar* vsbScrollTB;
  CheckBox* chkMagnify;
  QPushButton* cmdTorvaReturn;
  QPushButton* cmdAmorpReturn;
  // grid overlay
  CheckBox* chkGrid;
  QGroupBox* fraGrid;
  QGroupBox* fraGrdColor;
  OptionButton* optGrdBlack;
  OptionButton* optGrdWhite;
  OptionButton* optGrdColBar;
  QGroupBox* fraGrdPlane;
  OptionButton* optGrdImage;
  OptionButton* optGrdGraph;
  OptionButton* optGrdClear;
  QPushButton* cmdGrdDraw;
  QPushButton* cmdGrdCancel;
  QLabel* lblBorderLocate;
  // pictures
  QPushButton* cmdSaveBMP;
  QPushButton* cmdSaveShade;  // enabled from a trace until the next one
  QPushButton* cmdLoadBMP;
  QPushButton* cmdClearBMP;
  QPushButton* cmdPrint;
  QPushButton* cmdClip;
  QPushButton* cmdDemo;
  // pointer read-out
  QLabel* lblMouse;
  TextBox* txtMouseX;
  TextBox* txtMouseY;
  QLabel* lblCurrent;
  TextBox* txtOut3;
  QLabel* lblMapXY;  // map coordinates of the raster under the pointer, and its value with a unit
  // legend of the last raster plot, beside the viewport
  PictureBox* picLegend;
  CheckBox* chkHillshade;  // relief plots lie over a hillshade
  CheckBox* chkLogArea;    // upslope area plots follow a log scale
  // Kalvor grid
  QPushButton* cmdTorva;
  QLabel* lblDEMSize;
  TextBox* txtDEMSize;
  QLabel* lblTORVA;
  TextBox* txtTORVA;
  QLabel* lblPixPerGrid;
  TextBox* txtTorvapix;
  QLabel* lblTorvameter;
  TextBox* txtTorvameter;
  QLabel* lblNewRowCol;
  TextBox* txtNewRows;
  TextBox* txtNewCols;
  QPushButton* cmdRecalc;
  CheckBox* chkTorvaSelect;
  QLabel* lblTorvaRowCol;
  TextBox* txtTorvaX;
  TextBox* txtTorvaY;
  QScrollBar* hsbCol;
  QScrollBar* hsbRow;
  CheckBox* Check1;
  CheckBox* Check2;
  CheckBox* Check3;
  CheckBox* Check4;
  CheckBox* Check5;
  CheckBox* Check6;
  CheckBox* Check7;
  CheckBox* Check8;
  CheckBox* Check9;
  // subareas and queries
  CheckBox* chkAmorph;
  CheckBox* chkShading;
  CheckBox* chkCSAMSCL;
  CheckBox* chkContrib;
  PictureBox* picAmorpInfo;
  QPushButton* cmdAmorpInfoSave;
  QPushButton* cmdAmorpInfoHide;
  TextBox* txtOut1;
  TextBox* txtOut2;

 private:
  void buildControls();
  void buildOptionFrames();
  void buildCanvas();
  void connectHandlers();
  void layOutForScreen();
  // Parts of the layout: the top band (returns its bottom), the buttons and the cell pad down the
  // left, the option check boxes (returns the bottom of their rows).
  int placeTopBand(int right);
  void placeButtonStrip(int view_left, int view_top);
  int placeOptionRow(int left, int top, int right);
  // The map read-out and under it the legend, in a column of the given height.
  void placeLegendColumn(int left, int top, int height);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The legend of a raster just drawn with rules, from the file's name.
  void showRasterLegend(const QString& name, const PlotRules& rules, bool hillshade);
  // Shade factors of the relief of the project for a relief plot of name; false when none.
  void groundBlackPlot(Canvas& canvas, const PlotRules& rules);
  bool reliefShade(const QString& name, FloatGrid& shade);
  // The map coordinates and value of the raster under the pointer.
  void showMapReadout(int col, int row);
  void fillColourBar();
  void warn(const QString& text);

  void applyProject(ProjectRead& project);  // takes its grids
  void cancelPlot();
  void drawRaster(const QString& name);
  void buildResultsFrame();
  // Draws the band with the scale the options select; false, nothing kept, after a message.
  bool drawResults(ResultBand band);
  // True when name is work_dir + file, compared without regard to case.
  bool isWorkFile(const QString& name, const char* file) const;
  // Shows an option frame and waits for the user until it is hidden again; its ok button closes it.
  void askInFrame(QGroupBox* frame, QPushButton* ok);
  // Enlarges the canvas to at least width x height while a frame is shown over it.
  void enlargeCanvasForFrame(int width, int height);
  void restoreCanvas();
  void runDemonstration(const std::string& dir);
  // The queries of a click.
  bool traceContributingArea(int col, int row, bool write_codes);
  void gridCellSelection(int col, int row);
  void gridCellInformation();
  void showSubareaInformation();
  void clickEndStep();
  // Clears picAmorpInfo to width x height, shows it and prints lines from (left, top).
  void showInformation(const std::vector<std::string>& lines, int width, int height, double left,
                       double top);
  CheckBox* padBox(int box) const;
  // Draws the last plot and the trace over it again, after a change of magnification.
  void redrawShown();

 protected:
  // + and - zoom when no text box takes them.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QScrollArea* scroll_;
  QWidget* page_;  // holds every control
  ViewerState& state_;
  Prompter& prompter_;
  std::function<void()> end_program_;
  std::vector<std::string> information_lines_;
  QString results_path_;  // the GeoTIFF whose bands fraResults offers
  // What the canvas shows, so that a zoom can draw it again: the last plot (while value_grid
  // still holds its raster) and the trace over it.
  bool raster_shown_ = false;
  PlotRules shown_rules_;
  // Where the last zoom was asked (viewport point, scroll values and factor after it) and the
  // point of the raster, in rasters, it meant to keep there.
  struct ZoomAnchor {
    QPointF view;
    int scroll_x = 0, scroll_y = 0;
    double magnify = 0;
    QPointF rasters;
    bool continues(const ZoomAnchor& now) const {
      return now.view == view && now.scroll_x == scroll_x && now.scroll_y == scroll_y &&
             now.magnify == magnify;
    }
  };
  std::optional<ZoomAnchor> zoom_anchor_;
  FloatGrid shown_shade_;  // the hillshade shown_rules_ points to
  bool trace_shown_ = false;
  QRgb shown_trace_colour_ = 0;
  bool option_frames_answered_ = false;
  bool tracing_ = false;          // a long trace is yielding: presses on the plot wait for it
  bool drawing_results_ = false;  // a results drawing is yielding: Plot Results waits for it
};

}  // namespace rillview

#include "batch/batch.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <new>
#include <system_error>

#include "display/result_plot.h"
#include "forms/welcome.h"
#include "toolkit/application.h"

namespace rillview {

namespace {

void toStderr(const QString& text) {
  std::fprintf(stderr, "rillview: %s\n", text.toLocal8Bit().constData());
}

bool setMagnify(BatchDriver& d, const QStringList& values) {
  d.prompter().queueInput(values.at(0));
  d.form().chkMagnify->setValue(CheckBox::Checked);
  return true;
}

bool selectOption(BatchDriver& d, const QStringList& values) {
  auto* option = d.form().findChild<OptionButton*>(values.at(0));
  if (!option) {
    toStderr("no option button named " + values.at(0));
    return false;
  }
  option->setValue(true);
  return true;
}

bool plot(BatchDriver& d, const QStringList& values) {
  MainForm& m = d.form();
  m.txtFilename->setText(d.inWorkDir(values.at(0)));
  m.cmdPlot->click();
  return true;
}

bool saveSubset(BatchDriver& d, const QStringList& values) {
  // The answer to the Save Area button's question, after the trace.
  MainForm& m = d.form();
  if (!m.cmdSaveShade->isEnabled()) {
    toStderr("--save-subset needs a --trace whose area it saves");
    return false;
  }
  d.prompter().queueInput(values.at(0));
  m.cmdSaveShade->click();
  return true;
}

// A press on raster (ROW, COL) with chkContrib checked and chkAmorph unchecked, as a user would
// trace from the clicked raster; then the area caption and the number of rasters traced.
bool trace(BatchDriver& d, const QStringList& values) {
  bool row_ok = false, col_ok = false;
  const int row = values.at(0).toInt(&row_ok);
  const int col = values.at(1).toInt(&col_ok);
  if (!row_ok || !col_ok) {
    toStderr("--trace needs a whole raster row and column, not " + values.join(' '));
    return false;
  }
  const RasterState& r = d.state().raster;
  if (row < 1 || row > r.num_rows || col < 1 || col > r.num_cols) {
    toStderr(QString("--trace %1 %2 lies outside the raster of %3 rows and %4 columns")
                 .arg(row)
                 .arg(col)
                 .arg(r.num_rows)
                 .arg(r.num_cols));
    return false;
  }
  MainForm& m = d.form();
  m.chkAmorph->setValue(CheckBox::Unchecked);
  m.chkContrib->setValue(CheckBox::Checked);
  // A press that names the raster, at any magnification (below 1 a pixel shows a block).
  m.pressRaster({col, row});
  if (d.prompter().failed()) return false;
  std::printf("%s\n", m.chkContrib->text().toLocal8Bit().constData());
  std::printf("Rasters traced: %zu\n", d.state().trace_queue.size());
  std::fflush(stdout);
  return true;
}

bool setScale(BatchDriver& d, const QStringList& values) {
  ColourScaleKind kind;
  if (!parseColourScale(values.at(0).toStdString(), kind)) {
    toStderr("--scale takes linear, log or quantile, not " + values.at(0));
    return false;
  }
  MainForm& m = d.form();
  OptionButton* option = kind == ColourScaleKind::log        ? m.optScaleLog
                         : kind == ColourScaleKind::quantile ? m.optScaleQuantile
                                                             : m.optScaleLinear;
  option->setValue(true);
  return true;
}

bool setHillshade(BatchDriver& d, const QStringList&) {
  d.form().chkHillshade->setValue(CheckBox::Checked);
  return true;
}

bool setLogArea(BatchDriver& d, const QStringList&) {
  d.form().chkLogArea->setValue(CheckBox::Checked);
  return true;
}

bool setTransparent(BatchDriver& d, const QStringList&) {
  d.form().chkResultsOver->setValue(CheckBox::Checked);
  return true;
}

bool setBand(BatchDriver& d, const QStringList& values) {
  d.results_band = values.at(0);
  return true;
}

QString bandList(const QComboBox& bands) {
  QStringList names;
  for (int i = 0; i < bands.count(); ++i) names << bands.itemData(i).toString();
  return names.join(", ");
}

// Plot Results with the file answered to its dialog, then the band chosen in its frame and OK.
bool plotResults(BatchDriver& d, const QStringList& values) {
  MainForm& m = d.form();
  d.prompter().queueFile(d.inWorkDir(values.at(0)));
  m.cmdResults->click();
  if (d.prompter().failed() || !m.fraResults->isVisible()) return false;
  if (d.results_band.isEmpty()) {
    toStderr("--plot-results needs --band NAME, one of: " + bandList(*m.cboBand));
    return false;
  }
  const int index = m.cboBand->findData(d.results_band);
  if (index < 0) {
    toStderr(values.at(0) + " has no band named " + d.results_band +
             "; its bands: " + bandList(*m.cboBand));
    return false;
  }
  m.cboBand->setCurrentIndex(index);
  m.cmdResultsOK->click();
  return true;
}

// The picture under the name as given, whatever it ends in, as BMP data.
bool saveBmp(BatchDriver& d, const QStringList& values) {
  MainForm& m = d.form();
  const QString name = QFileInfo(values.at(0)).absoluteFilePath();
  m.txtFilename->setText(name);
  return m.savePicture(*m.currentPictureBox(), name, !d.answers().overwrite);
}

}  // namespace

Answer BatchPrompter::message(const QString& text, Icon icon, Buttons buttons) {
  toStderr(text);
  if (icon == Icon::Warning) failed_ = true;
  return buttons == Buttons::YesNo ? yes_no_ : Answer::Ok;
}

QString BatchPrompter::input(const QString& prompt, const QString&, const QString& default_text) {
  QString answer = default_text;
  if (!inputs_.empty()) {
    answer = inputs_.front();
    inputs_.pop_front();
  }
  toStderr(prompt + " " + answer);
  return answer;
}

bool BatchPrompter::choosePrinter(QPrinter&) {
  return false;
}

QString BatchPrompter::openFile(const QString&, const QString&, const QString&) {
  if (files_.empty()) return {};
  QString path = files_.front();
  files_.pop_front();
  return path;
}

const std::vector<BatchCommand>& batchCommands() {
  // The answers of each row: what its step says to the option frames and to a file that is
  // there already; a row without them leaves a frame waiting and answers No.
  constexpr BatchAnswers kAsks{};
  constexpr BatchAnswers kFramesOk{.option_frames = true};
  constexpr BatchAnswers kOverwrite{.overwrite = true};
  static const std::vector<BatchCommand> commands = {
      {"magnify", "M", "Magnification factor, answered to the Magnify input box.", kAsks,
       setMagnify},
      {"option", "NAME",
       "Option button to select before plotting (e.g. optPlotBorder, optSubPlotSep, optNetColor); "
       "an option frame otherwise keeps its start selection.",
       kAsks, selectOption},
      {"hillshade", "", "Checks Hillshade: a relief.out plot lies over its hillshade.", kAsks,
       setHillshade},
      {"log-area", "", "Checks Log Area: an uparea.out plot follows a log scale.", kAsks,
       setLogArea},
      {"plot", "FILE", "Raster to plot, relative to DIR; plotted as the Plot button does.",
       kFramesOk, plot},
      {"scale", "S", "Colour scale of --plot-results: linear (the default), log or quantile.",
       kAsks, setScale},
      {"transparent", "",
       "With --plot-results: draws the band at 50 % over the picture (e.g. --plot relief.out).",
       kAsks, setTransparent},
      {"band", "NAME", "Band of --plot-results to draw, by its name (e.g. sediment_out_t).", kAsks,
       setBand},
      {"plot-results", "FILE.tif",
       "Results GeoTIFF (as wsmap writes it; relative to DIR) to draw as Plot Results does, with "
       "its legend.",
       kAsks, plotResults},
      {"trace", "ROW COL",
       "Traces the contributing area of raster ROW, COL as a press on it with Cont. Area checked "
       "does; prints the area caption and the number of rasters traced.",
       kAsks, trace},
      {"save-subset", "NAME",
       "After --trace: saves the traced area as the Save Area button does, with NAME, writing "
       "NAME.dat and NAME.rpt into DIR.",
       kOverwrite, saveSubset},
      {"save-bmp", "OUT.bmp",
       "Saves the picture as BMP data under OUT as given, never over a file of the project.",
       kOverwrite, saveBmp},
  };
  return commands;
}

int valueCount(const BatchCommand& command) {
  return static_cast<int>(
      QString::fromLatin1(command.value_names).split(' ', Qt::SkipEmptyParts).size());
}

QStringList expandBatchArguments(const QStringList& arguments, QString& error) {
  QStringList out;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    const BatchCommand* several = nullptr;
    for (const BatchCommand& c : batchCommands()) {
      if (a == QString("--") + c.name && valueCount(c) > 1) several = &c;
    }
    if (!several) {
      out << a;
      continue;
    }
    const int n = valueCount(*several);
    if (i + n >= arguments.size()) {
      error = a + " needs " + QString::fromLatin1(several->value_names);
      return {};
    }
    for (int k = 1; k <= n; ++k) out << a << arguments[i + k];
    i += n;
  }
  return out;
}

BatchDriver::~BatchDriver() {
  delete form_;
  delete welcome_;
}

QString BatchDriver::inWorkDir(const QString& file) const {
  if (QDir::isAbsolutePath(file)) return file;
  return QString::fromStdString(state_.raster.work_dir) + file;
}

bool BatchDriver::start(const QString& dir) {
  dir_ = dir;
  welcome_ = new Welcome(state_, prompter_);
  welcome_->setStartDirectory(dir);
  // Laid out for the (offscreen) screen, as the program lays itself out for the real one.
  welcome_->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  welcome_->show();
  welcome_->cmdDisclaimer->click();
  welcome_->txtOpenFile->setText(dir);
  welcome_->cmdCont->click();
  form_ = welcome_->mainForm();
  if (!form_) return false;
  form_->setAttribute(Qt::WA_DeleteOnClose, false);
  return true;
}

void BatchDriver::answerAs(const BatchAnswers& answers) {
  answers_ = answers;
  prompter_.setYesNoAnswer(answers.overwrite ? Answer::Yes : Answer::No);
  form_->setOptionFramesAnswered(answers.option_frames);
}

int runBatch(const QString& dir,
             const std::vector<std::pair<const BatchCommand*, QStringList>>& commands) {
  ViewerState state;
  BatchPrompter prompter;
  BatchDriver driver(state, prompter);
  if (!driver.start(dir) || prompter.failed()) return 1;
  try {
    for (const BatchCommand& command : batchCommands()) {
      for (const auto& [given, values] : commands) {
        if (given != &command) continue;
        driver.answerAs(command.answers);
        if (!command.run(driver, values) || prompter.failed()) return 1;
      }
    }
  } catch (const std::bad_alloc&) {
    toStderr(kMsgNoMemory);
    return 1;
  } catch (const std::system_error&) {  // a thread the system would not start
    toStderr(kMsgNoMemory);
    return 1;
  }
  return 0;
}

}  // namespace rillview

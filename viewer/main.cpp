// rillview: a window program over the working directory of the terrain drainage-network program.
// `rillview [DIR]` starts on the Welcome form, with DIR (when given) in its working-directory box.
// With a batch command (`rillview DIR --plot FILE ... --save-bmp OUT.bmp`) it drives the same
// forms without showing a window and exits.

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <clocale>
#include <cstdio>

#include "batch/batch.h"
#include "forms/viewer_state.h"
#include "forms/welcome.h"
#include "toolkit/application.h"
#include "toolkit/prompter.h"

namespace {

// In a batch run standard error carries the run's own messages, which scripts
// read; Qt's remarks about the offscreen platform (no window manager hints, no
// runtime directory) are not among them. Its critical and fatal messages are.
void quiet_qt_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Viewer for a terrain drainage-network working directory.\n"
      "Batch plot: rillview DIR --plot FILE [--magnify M] [--option NAME] [--hillshade] "
      "[--log-area] --save-bmp OUT.bmp\n"
      "Batch trace: rillview DIR --trace ROW COL [--save-subset NAME] [--save-bmp OUT.bmp]\n"
      "Batch results: rillview DIR --plot-results FILE.tif --band NAME "
      "[--scale linear|log|quantile] [--transparent] --save-bmp OUT.bmp\n"
      "runs the forms without a window, reports every message on standard error and exits 0, "
      "or 1 after a failure.");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("DIR", "Working directory to start with (optional).", "[DIR]");
  std::vector<QCommandLineOption> options;
  for (const rillview::BatchCommand& c : rillview::batchCommands()) {
    options.emplace_back(QString::fromLatin1(c.name), QString::fromLatin1(c.help),
                         QString::fromLatin1(c.value_names));
    parser.addOption(options.back());
  }
  QString expand_error;
  const QStringList expanded = rillview::expandBatchArguments(arguments, expand_error);
  const bool parsed = expand_error.isEmpty() && parser.parse(expanded);
  std::vector<std::pair<const rillview::BatchCommand*, QStringList>> commands;
  for (std::size_t i = 0; parsed && i < options.size(); ++i) {
    if (parser.isSet(options[i]))
      commands.emplace_back(&rillview::batchCommands()[i], parser.values(options[i]));
  }
  const bool batch = !commands.empty();
  // Batch runs and the help text need no display.
  if (batch || !parsed || parser.isSet("help") || parser.isSet("version")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet_qt_messages);
  }

  rillview::fitThreadsToAddressLimit();
  rillview::ViewerApplication app(argc, argv);
  // Qt hands the user's locale to the C library; the project's files are
  // always read and written with a decimal point.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("rillview");
  QApplication::setApplicationDisplayName("RillView");
  QApplication::setApplicationVersion("2.03");
  if (!parsed) {
    const QString why = expand_error.isEmpty() ? parser.errorText() : expand_error;
    std::fprintf(stderr, "rillview: %s\n", why.toLocal8Bit().constData());
    return 1;
  }
  if (parser.isSet("help")) parser.showHelp(0);
  if (parser.isSet("version")) parser.showVersion();

  const QStringList positional = parser.positionalArguments();
  if (batch) {
    if (positional.size() != 1) {
      std::fprintf(stderr, "rillview: a batch run needs exactly one working directory DIR\n");
      return 1;
    }
    return rillview::runBatch(positional.front().trimmed(), commands);
  }

  rillview::ViewerState state;
  rillview::DialogPrompter prompter;
  rillview::Welcome welcome(state, prompter);
  if (!positional.isEmpty()) welcome.setStartDirectory(positional.front().trimmed());
  // The window fills the screen, maximised so that a window manager keeps its frame on the screen.
  welcome.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  welcome.showMaximized();
  return QApplication::exec();
}

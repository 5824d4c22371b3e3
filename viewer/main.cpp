// rillview: a window program over the working directory of the terrain
// drainage-network program. `rillview [DIR]` starts on the Welcome form, with
// DIR (when given) in its working-directory box.

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <clocale>

#include "forms/viewer_state.h"
#include "forms/welcome.h"
#include "toolkit/prompter.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Qt hands the user's locale to the C library; the project's files are
  // always read and written with a decimal point.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("rillview");
  QApplication::setApplicationDisplayName("RillView");
  QApplication::setApplicationVersion("2.03");

  QCommandLineParser parser;
  parser.setApplicationDescription("Viewer for a terrain drainage-network working directory.");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("DIR", "Working directory to start with (optional).", "[DIR]");
  parser.process(app);

  rillview::ViewerState state;
  rillview::DialogPrompter prompter;
  rillview::Welcome welcome(state, prompter);
  if (!parser.positionalArguments().isEmpty())
    welcome.setStartDirectory(parser.positionalArguments().front().trimmed());
  // The window fills the screen.
  welcome.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  welcome.show();
  return QApplication::exec();
}

#pragma once
// Batch use of the viewer: the real forms on Qt's offscreen platform, driven through their
// controls as a user would drive them, for scripts, reports and checks.
//
//   rillview DIR --plot FILE [--magnify M] [--option NAME] [--hillshade] [--log-area]
//                --save-bmp OUT.bmp
//   rillview DIR --trace ROW COL [--save-subset NAME] [--save-bmp OUT.bmp]
//   rillview DIR [--plot relief.out --transparent] --plot-results FILE.tif --band NAME
//                [--scale linear|log|quantile] --save-bmp OUT.bmp
//
// Every batch command is one entry of batchCommands(): its option, its values, how it answers
// what the forms ask while it runs (option frames, overwriting a file), and a step that sets
// controls of the main form (so that their click handling runs) or clicks its buttons. Steps run
// in the order of that table, whatever the order on the command line. Input boxes are answered
// from the arguments through the Prompter; every message box goes to standard error, and a
// warning shown anywhere makes the run fail.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "forms/main_form.h"
#include "toolkit/prompter.h"

namespace rillview {

// Answers from the arguments and the running command's answers; shows every message on standard
// error.
class BatchPrompter : public Prompter {
 public:
  void queueInput(const QString& text) { inputs_.push_back(text); }
  void queueFile(const QString& path) { files_.push_back(path); }
  // The answer to a Yes/No question from now on.
  void setYesNoAnswer(Answer answer) { yes_no_ = answer; }
  Answer message(const QString& text, Icon icon, Buttons buttons = Buttons::Ok) override;
  QString input(const QString& prompt, const QString& title, const QString& default_text) override;
  bool choosePrinter(QPrinter& printer) override;
  QString openFile(const QString& caption, const QString& dir, const QString& filter) override;
  // A warning (a failure message) was shown.
  bool failed() const { return failed_; }

 private:
  std::deque<QString> inputs_;
  std::deque<QString> files_;
  Answer yes_no_ = Answer::No;
  bool failed_ = false;
};

class BatchDriver;

// What a command answers when the forms ask during its step.
struct BatchAnswers {
  // An option frame that a plot shows is closed with OK at once: the plot keeps the options
  // selected before it (--option).
  bool option_frames = false;
  // A file that is there already is replaced: Yes to a Yes/No question, and a picture is saved
  // without the question "Overwrite: NAME".
  bool overwrite = false;
};

struct BatchCommand {
  const char* name;         // option name without "--"
  const char* value_names;  // names of its values for the help text, space separated; "" for none
  const char* help;
  BatchAnswers answers;
  // Runs the step with the values given; false stops the run (the step has said why).
  std::function<bool(BatchDriver& driver, const QStringList& values)> run;
};

// The batch commands, in the order their steps run.
const std::vector<BatchCommand>& batchCommands();

class BatchDriver {
 public:
  BatchDriver(ViewerState& state, BatchPrompter& prompter) : state_(state), prompter_(prompter) {}
  ~BatchDriver();

  // The Welcome form's start on dir, as Continue does; false when the main form did not load.
  bool start(const QString& dir);
  MainForm& form() { return *form_; }
  const ViewerState& state() const { return state_; }
  BatchPrompter& prompter() { return prompter_; }
  const QString& dir() const { return dir_; }
  // Sets up the answers of the command about to run.
  void answerAs(const BatchAnswers& answers);
  const BatchAnswers& answers() const { return answers_; }
  // A file named on the command line: relative names are taken inside the working directory.
  QString inWorkDir(const QString& file) const;
  // The band --band names, chosen in the Plot Results frame once --plot-results has opened it.
  QString results_band;

 private:
  ViewerState& state_;
  BatchPrompter& prompter_;
  QString dir_;
  BatchAnswers answers_;
  class Welcome* welcome_ = nullptr;
  MainForm* form_ = nullptr;
};

// Number of values a command takes (the words of its value_names).
int valueCount(const BatchCommand& command);
// The command line with each command of several values ("--trace ROW COL") repeated once per
// value ("--trace ROW --trace COL"), as the option parser takes them; a command followed by fewer
// values than it takes gives an empty list and the reason in error.
QStringList expandBatchArguments(const QStringList& arguments, QString& error);

// The whole batch run over the parsed command line: start-up on dir, then each command given, in
// table order. Returns the exit status: 0, or 1 after a failure.
int runBatch(const QString& dir,
             const std::vector<std::pair<const BatchCommand*, QStringList>>& commands);

}  // namespace rillview

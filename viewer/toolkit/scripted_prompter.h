#pragma once
// A Prompter that answers from a script and keeps what was shown, for tests
// and for unattended runs.

#include <QString>
#include <deque>
#include <vector>

#include "toolkit/prompter.h"

namespace rillview {

struct ShownMessage {
  QString text;
  Icon icon;
  Buttons buttons;
};

struct ShownFileDialog {
  QString caption;
  QString dir;
  QString filter;
};

struct ShownInput {
  QString prompt;
  QString title;
  QString default_text;
};

class ScriptedPrompter : public Prompter {
 public:
  // Answers queued here are used in order; once they run out a message box
  // answers Ok (or Yes), an input box its default text and the printer
  // dialog Cancel.
  void queueAnswer(Answer answer) { answers_.push_back(answer); }
  void queueInput(const QString& text) { inputs_.push_back(text); }
  // Answers of file dialogs, in order; once they run out a file dialog is cancelled.
  void queueFile(const QString& path) { files_.push_back(path); }
  // An accepted choice with a file name prints to that PDF file.
  void queuePrinterChoice(bool accept, const QString& pdf_file = {}) {
    printer_choices_.push_back({accept, pdf_file});
  }

  Answer message(const QString& text, Icon icon, Buttons buttons = Buttons::Ok) override;
  QString input(const QString& prompt, const QString& title, const QString& default_text) override;
  bool choosePrinter(QPrinter& printer) override;
  QString openFile(const QString& caption, const QString& dir, const QString& filter) override;

  const std::vector<ShownMessage>& messages() const { return messages_; }
  const std::vector<ShownInput>& inputs() const { return shown_inputs_; }
  const std::vector<ShownFileDialog>& fileDialogs() const { return shown_files_; }
  QString lastMessage() const { return messages_.empty() ? QString() : messages_.back().text; }
  void clear() {
    messages_.clear();
    shown_inputs_.clear();
    shown_files_.clear();
  }

 private:
  std::deque<Answer> answers_;
  std::deque<QString> inputs_;
  std::deque<QString> files_;
  struct PrinterChoice {
    bool accept;
    QString pdf_file;
  };
  std::deque<PrinterChoice> printer_choices_;
  std::vector<ShownMessage> messages_;
  std::vector<ShownInput> shown_inputs_;
  std::vector<ShownFileDialog> shown_files_;
};

}  // namespace rillview

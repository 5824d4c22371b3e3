#include "toolkit/scripted_prompter.h"

#include <QPrinter>

namespace rillview {

Answer ScriptedPrompter::message(const QString& text, Icon icon, Buttons buttons) {
  messages_.push_back({text, icon, buttons});
  if (!answers_.empty()) {
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
  }
  return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

QString ScriptedPrompter::input(const QString& prompt, const QString& title,
                                const QString& default_text) {
  shown_inputs_.push_back({prompt, title, default_text});
  if (!inputs_.empty()) {
    QString t = inputs_.front();
    inputs_.pop_front();
    return t;
  }
  return default_text;
}

bool ScriptedPrompter::choosePrinter(QPrinter& printer) {
  if (printer_choices_.empty()) return false;
  const PrinterChoice choice = printer_choices_.front();
  printer_choices_.pop_front();
  if (choice.accept && !choice.pdf_file.isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(choice.pdf_file);
  }
  return choice.accept;
}

QString ScriptedPrompter::openFile(const QString& caption, const QString& dir,
                                   const QString& filter) {
  shown_files_.push_back({caption, dir, filter});
  if (files_.empty()) return {};
  QString path = files_.front();
  files_.pop_front();
  return path;
}

}  // namespace rillview

#include "toolkit/scripted_prompter.h"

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

bool ScriptedPrompter::choosePrinter(QPrinter&) {
  if (!printer_choices_.empty()) {
    bool accept = printer_choices_.front();
    printer_choices_.pop_front();
    return accept;
  }
  return false;
}

}  // namespace rillview

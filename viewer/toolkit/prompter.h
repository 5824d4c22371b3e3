#pragma once
// Every message box and input box of the viewer goes through a Prompter, so
// that the real program answers with dialogs and tests answer from a script.

#include <QString>

class QPrinter;
class QWidget;

namespace rillview {

enum class Icon { None, Warning, Question, Information };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Shows text with an icon; returns the button chosen (Ok for an OK box).
  virtual Answer message(const QString& text, Icon icon, Buttons buttons = Buttons::Ok) = 0;
  // Returns the text typed, or an empty text when the user cancels.
  virtual QString input(const QString& prompt, const QString& title,
                        const QString& default_text) = 0;
  // The printer selection dialog; false when the user cancels.
  virtual bool choosePrinter(QPrinter& printer) = 0;
  // A file dialog for opening one existing file, starting in dir and showing the files that match
  // filter (as "GeoTIFF (*.tif *.tiff)"); returns the chosen path, or an empty text on Cancel.
  virtual QString openFile(const QString& caption, const QString& dir, const QString& filter) = 0;
};

// Answers with Qt's modal dialogs, parented to the given window.
class DialogPrompter : public Prompter {
 public:
  explicit DialogPrompter(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  Answer message(const QString& text, Icon icon, Buttons buttons = Buttons::Ok) override;
  QString input(const QString& prompt, const QString& title, const QString& default_text) override;
  bool choosePrinter(QPrinter& printer) override;
  QString openFile(const QString& caption, const QString& dir, const QString& filter) override;

 private:
  QWidget* parent_;
};

}  // namespace rillview

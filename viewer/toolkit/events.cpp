#include "toolkit/events.h"

#include <QApplication>
#include <QCursor>
#include <QTime>
#include <QTimer>

namespace rillview {

namespace {
bool g_busy = false;
}

void yieldEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void waitEvents(int timeout_ms) {
  // A timer bounds the wait: its event ends the blocking call.
  QTimer wake;
  if (timeout_ms >= 0) {
    wake.setSingleShot(true);
    wake.start(timeout_ms);
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void setBusyCursor(bool busy) {
  if (busy == g_busy) return;
  g_busy = busy;
  if (busy)
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  else
    QApplication::restoreOverrideCursor();
}

bool busyCursorShown() {
  return g_busy;
}

void beep() {
  QApplication::beep();
}

double secondsSinceMidnight() {
  constexpr double kMsPerSecond = 1000.0;
  return QTime::currentTime().msecsSinceStartOfDay() / kMsPerSecond;
}

void endProgram() {
  setBusyCursor(false);
  QApplication::closeAllWindows();
  QCoreApplication::exit(0);
}

}  // namespace rillview

#pragma once
// The viewer's application object. A handler that runs out of memory (a grid, a picture or a
// thread the system refuses) gives the viewer's message instead of ending the program.

#include <QApplication>

namespace rillview {

inline constexpr const char* kMsgNoMemory = "Error --- Not enough memory for this operation!";

// Under a limit on the address space (ulimit -v) the helper threads Qt starts for painting get
// small stacks, so that the system does not refuse them while memory is still left: a refused
// painting thread is waited for forever. Without such a limit nothing changes.
void fitThreadsToAddressLimit();

class ViewerApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace rillview

#include "toolkit/application.h"

#include <pthread.h>
#include <sys/resource.h>

#include <QMessageBox>
#include <cstdio>
#include <new>
#include <system_error>

namespace rillview {

namespace {

void reportNoMemory() {
  // Showing the box needs a little memory itself; when even that fails the console says it.
  try {
    QMessageBox::warning(nullptr, QString(), kMsgNoMemory);
  } catch (...) {
    std::fprintf(stderr, "rillview: %s\n", kMsgNoMemory);
  }
}

}  // namespace

void fitThreadsToAddressLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  constexpr std::size_t kSmallStack = 512 * 1024;  // painting and decoding need far less
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) != 0) return;
  std::size_t stack = 0;
  if (pthread_attr_getstacksize(&attr, &stack) == 0 && stack > kSmallStack &&
      pthread_attr_setstacksize(&attr, kSmallStack) == 0)
    pthread_setattr_default_np(&attr);
  pthread_attr_destroy(&attr);
}

bool ViewerApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    reportNoMemory();
  } catch (const std::system_error&) {  // a thread the system would not start
    reportNoMemory();
  }
  return false;
}

}  // namespace rillview

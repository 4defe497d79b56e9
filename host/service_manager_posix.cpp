#include <signal.h>

#include <thread>

#include "host/service_host.h"
#include "host/service_manager.h"

namespace host {
namespace {

// Sleeps until SIGTERM arrives, then asks for the stop. A second SIGTERM
// stays blocked and pending, so it changes nothing; SIGKILL still ends the
// process.
void awaitTermination(sigset_t signals) {
  int signal = 0;
  // sigwait() fails only for a set of signals that is not valid.
  if (sigwait(&signals, &signal) == 0) requestStop();
}

}  // namespace

void runUnderServiceManager() {
  // Blocked before any other thread exists, so that every thread inherits
  // the mask and SIGTERM reaches only the one thread that waits for it.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread(awaitTermination, signals).detach();

  static RunObserver console;
  runService(console);
}

}  // namespace host

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "host/service_host.h"
#include "host/service_manager.h"

namespace host {
namespace {

sigset_t terminationSignal() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  return signals;
}

// SIGTERM is blocked while the program's static objects are made, before
// main() runs and before any thread exists, so that every thread inherits
// the mask and a SIGTERM that comes during the start waits, pending, for
// awaitTermination() instead of ending the process with its default action.
// One that comes earlier still, while the system loads the program, meets
// no code of the program and ends it.
[[maybe_unused]] const bool terminationBlocked = [] {
  sigset_t signals = terminationSignal();
  return pthread_sigmask(SIG_BLOCK, &signals, nullptr) == 0;
}();

// Sleeps until SIGTERM arrives, then asks for the stop. A second SIGTERM
// stays blocked and pending, so it changes nothing; SIGKILL still ends the
// process.
void awaitTermination(sigset_t signals) {
  int signal = 0;
  // sigwait() fails only for a set of signals that is not valid.
  if (sigwait(&signals, &signal) == 0) requestStop();
}

}  // namespace

void runUnderServiceManager(const CommandLine& commandLine) {
  if (!commandLine.dataFolder.empty() &&
      chdir(commandLine.dataFolder.c_str()) != 0) {
    int error = errno;
    std::fprintf(stderr, "Unable to enter the data folder %s. Error=%d (%s)\n",
                 commandLine.dataFolder.c_str(), error, std::strerror(error));
    std::exit(1);
  }
  // Blocked since before main() (terminationBlocked): SIGTERM reaches only
  // the one thread that waits for it, also one that came meanwhile.
  std::thread(awaitTermination, terminationSignal()).detach();

  // runService() never returns, so the observer lives as long as the
  // process.
  RunObserver console;
  runService(commandLine, console);
}

// The Debian package's scripts create the service's user and folder.
int setUpService(const CommandLine&) {
  std::fprintf(stderr,
               "--set-up-service is for the Windows installer; on this system "
               "the package sets the service up\n");
  return 1;
}

const char* serviceManagerHelp() {
  static const std::string help = std::string(R"(
SIGTERM, which systemd sends to stop a service, stops it in order; Ctrl+C
ends it at once.
)") + kOrderlyStopHelp;
  return help.c_str();
}

}  // namespace host

// Runs the service the way the system's service manager expects it, and
// says in the help how that is. On POSIX the manager (systemd, an init
// script) asks for an orderly stop with SIGTERM. On Windows a process that
// the service control manager started runs as a Windows service, reporting
// its state to it and stopping in order on its stop and shutdown controls;
// one started from a console runs as a console program. An interrupt (Ctrl+C)
// or the closing of a console window ends a console program at once.
#ifndef HOST_SERVICE_MANAGER_H_
#define HOST_SERVICE_MANAGER_H_

#include "host/command_line.h"

namespace host {

// Enters the data folder that `commandLine` names, if any, runs the service
// (runService()) and ends the process with its status. A data folder that
// cannot be entered ends the process with status 1 and its message.
// REQUIRES: main thread, before any other thread of the program starts.
[[noreturn]] void runUnderServiceManager(const CommandLine& commandLine);

// The help's paragraph on how the system runs and stops the program, with
// line ends; kOrderlyStopHelp is part of it. The text lives as long as the
// process.
const char* serviceManagerHelp();

// The help's paragraph on what a stop in order does, whatever asked for it,
// with a blank line before it.
constexpr char kOrderlyStopHelp[] = R"(
A stop in order: it accepts no more connections, calls in progress finish
within their time-outs (the stop's grace at most), calls that have not handed
their receipt to the driver yet end with "ERROR: Vesk not ready!", and it
ends with status 0.
)";

// What an installer has the program do once it and its service are in
// place (--set-up-service), on systems whose installer cannot do it itself:
// on Windows, the data folder with its access rights (private to SYSTEM,
// administrators and the service's account), an example configuration
// there when it has none, the rights of the configuration and of the
// program's folder, the event source, the service's account
// (--service-account) and its rights on each working directory, and the
// service's recovery actions. Writes a line for each step on standard
// output, and on Windows to setup.log in the data folder. Returns the exit
// status: 0 when done, else that of the step that failed, with the reason
// on standard error. REQUIRES: main thread, before any other thread starts.
int setUpService(const CommandLine& commandLine);

}  // namespace host

#endif  // HOST_SERVICE_MANAGER_H_

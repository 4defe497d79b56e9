// Runs the service the way the system's service manager expects it. On POSIX
// the manager (systemd, an init script) asks for an orderly stop with
// SIGTERM; an interrupt (Ctrl+C) still ends the process at once.
#ifndef HOST_SERVICE_MANAGER_H_
#define HOST_SERVICE_MANAGER_H_

namespace host {

// Runs the service (runService()) and ends the process with its status.
// REQUIRES: main thread, before any other thread of the program starts.
[[noreturn]] void runUnderServiceManager();

}  // namespace host

#endif  // HOST_SERVICE_MANAGER_H_

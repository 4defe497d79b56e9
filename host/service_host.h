// The service's life on the main thread: start-up, the accept loop and the
// shutdown. Every way out ends the process with its exit status.
#ifndef HOST_SERVICE_HOST_H_
#define HOST_SERVICE_HOST_H_

#include <chrono>

#include "host/command_line.h"

namespace host {

// What the manager that runs the service is told as the service starts,
// serves, stops and ends: nothing for a console program, its state for a
// Windows service. Called on the thread that serves.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // The listener is bound and connections are accepted.
  virtual void serving() {}
  // An orderly stop has begun: no connection is accepted any more, and the
  // connections in progress are given at most `grace` to end.
  virtual void stopping(std::chrono::milliseconds grace) { (void)grace; }
  // The process ends with `status` as soon as this returns.
  virtual void ending(int status) { (void)status; }
  // How long the bind is tried again at start while a configured
  // serverAddress is not this machine's, or the port is still held by a
  // connection of the last run: none for a console program, whose user sees
  // the failure at once; longer for a service started at boot, perhaps
  // before the network has its address, or restarted at once after a crash.
  virtual std::chrono::milliseconds bindWait() const {
    return std::chrono::milliseconds(0);
  }
  // The bind waits, for at most bindWait(): the service is to be taken as
  // started, and a stop request ends the wait and the service.
  virtual void waitingToBind() {}
};

// Runs the service with the settings of `commandLine`, telling `observer` its
// states; returns only by ending the process: 1 after a configuration,
// directory, bind or accept failure, and after the shutdown when a
// connection could not be served for want of memory; 0 after any other
// shutdown.
// REQUIRES: called once, on the thread that serves (the main thread, or the
// thread a service control manager starts); `observer` lives as long as the
// process.
[[noreturn]] void runService(const CommandLine& commandLine,
                             RunObserver& observer);

// Asks for an orderly stop by setting stopEvent: the listener stops
// accepting, calls in progress finish within their own time-outs, calls that
// have not handed their receipt to the driver yet end as not ready with
// nothing written, whatever they wait for (their turn, an earlier call's
// late reply, a busy request file), and once every connection has ended, or
// the stop's grace has passed, the shutdown runs and the process ends with
// status 0. Before the accept loop runs, the stop takes effect as soon as it
// would start; a wait of the start-up for the listener's address or port
// ends at once, and with it the process, with status 0. Thread-safe, any
// thread; asking again does nothing more.
void requestStop();

}  // namespace host

#endif  // HOST_SERVICE_HOST_H_

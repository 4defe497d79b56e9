// The service's life on the main thread: start-up, the accept loop and the
// shutdown. Every way out ends the process with its exit status.
#ifndef HOST_SERVICE_HOST_H_
#define HOST_SERVICE_HOST_H_

#include "host/command_line.h"

namespace host {

// Runs the service with the settings of `commandLine`; returns only by ending
// the process: 1 after a configuration, directory, bind or accept failure, 0
// after the shutdown.
[[noreturn]] void runService(const CommandLine& commandLine);

}  // namespace host

#endif  // HOST_SERVICE_HOST_H_

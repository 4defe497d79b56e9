// The running service's start-up, in the steps that runService() takes one
// after the other on the thread that serves. A step that fails ends the
// process with status 1 after its message.
#ifndef HOST_SERVICE_START_H_
#define HOST_SERVICE_START_H_

#include "host/command_line.h"

namespace host {

struct Service;

// Readies the process before anything else: OpenSSL, the console, broken
// pipes that must not end it, and as many descriptors as it may have.
void prepareProcess();

// Points stopEvent at the service's stop, which every other step may
// already need.
void createStopEvent();

// Loads the configuration of `commandLine` into the settings and the links
// of `service`.
void loadSettings(Service& service, const CommandLine& commandLine);

// Opens the key journal and says on the console what its opening found that
// an operator should know.
void openKeyJournal(Service& service);

// Starts every driver link, warning of each working directory that others
// may read.
void startDriverLinks(Service& service);

// Applies every setting to the listener, its TLS context and allowed
// origins included, gives it what print calls work with, and prepares the
// connection template from it.
void prepareListener(Service& service);

// Binds the listener and makes its accepts stoppable, then tells how the
// service is exposed and that it serves.
void openListener(Service& service);

}  // namespace host

#endif  // HOST_SERVICE_START_H_

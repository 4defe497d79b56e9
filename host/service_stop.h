// The end of the running service once its accept loop is left: the wait
// for the calls in progress after a stop request, then the exit.
#ifndef HOST_SERVICE_STOP_H_
#define HOST_SERVICE_STOP_H_

#include "host/accept_loop.h"

namespace platform {
class Event;
}  // namespace platform

namespace host {

struct Service;

// The service's stop, stopEvent: created on first use, by the main thread
// or by the first stop request, whichever comes first, and never destroyed:
// a stop may be asked for at any moment of the process's life, by a
// signal's thread or the service control's, and print calls may wait on it
// until the process ends. Thread-safe.
platform::Event& serviceStop();

// Whether a stop has been asked for. Thread-safe.
bool stopRequested();

// Closes the listener, so that new connections are refused while those in
// progress end; after a stop request gives the calls in progress the stop's
// grace, with the lines that tell of it; then ends the process: with status
// 1 when the loop ended for want of memory for a connection's context, so
// that a supervisor such as systemd's Restart=on-failure starts it again,
// and 0 otherwise. REQUIRES: the thread that serves, once the accept loop
// has returned `end`.
[[noreturn]] void shutDown(Service& service, AcceptEnd end);

}  // namespace host

#endif  // HOST_SERVICE_STOP_H_

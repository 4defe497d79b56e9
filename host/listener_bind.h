// Binding the listener at start, with the waits of a service that a manager
// runs: a configured address that is not this machine's yet, and a port that
// a connection of the service's last run still holds, are tried again for
// as long as the manager's RunObserver::bindWait() allows, and a stop
// request ends the wait at once.
#ifndef HOST_LISTENER_BIND_H_
#define HOST_LISTENER_BIND_H_

#include "stdsoap2.h"

namespace host {

struct Service;

// Binds the service's listener to `address` (nullptr: every interface) and
// `port`. A bind that fails because the address is not this machine's, or
// because the port is in use, is tried again until the observer's
// bindWait() has passed: after each change of the machine's addresses for
// the first, after a pause growing from 200 ms to 2 s for the second, for
// which the system gives no notice. Before the first wait the observer is
// told waitingToBind() and a line says what is waited for. Returns the
// listening socket, or an invalid one with the engine's error state set
// when the bind failed for good; *stopped tells whether a stop request
// (serviceStop()) ended the waits first. REQUIRES: the thread that serves.
SOAP_SOCKET bindListener(Service& service, const char* address, int port,
                         bool* stopped);

}  // namespace host

#endif  // HOST_LISTENER_BIND_H_

// Serving one accepted connection on a thread of its own.
#ifndef HOST_CONNECTION_H_
#define HOST_CONNECTION_H_

#include <chrono>

struct soap;
class VarnoltService;

namespace host {

class ConnectionCaps;

// Thread routine; `handedCopy` is a soap context made by soap_copy() from the
// listener right after the accept. Serves the connection's request with a
// VarnoltService and releases the copy; the connection's socket is closed
// exactly once.
void serveConnection(void* handedCopy);

// What serveConnection() does with the service object it has built from
// `handedCopy`, for a routine that serves with a class derived from
// VarnoltService: completes the TLS handshake when the listener speaks TLS,
// serves the request and releases the copy. The service object has taken
// over the socket and closes it when it is destroyed.
void serveHandedCopy(VarnoltService& service, soap* handedCopy);

// Hands the connection that `listener` has just accepted to a detached
// connection thread of its own, running `serve` (serveConnection() or one
// like it) with a copy of the listener context, starts the request's time
// (soap/request_deadline.h) and writes the thread line on standard error.
// When the thread cannot be started the connection is closed unserved.
// Returns false, leaving the connection with the listener, only when no copy
// can be made. `caps`, when given, admitted the connection; its place is
// given back when the connection ends.
// REQUIRES: main thread, right after a successful soap_accept().
bool handOverConnection(soap* listener,
                        void (*serve)(void* handedCopy) = serveConnection,
                        ConnectionCaps* caps = nullptr);

// Releases a handed copy that never reached a connection thread, closing its
// connection.
void discardHandedCopy(void* handedCopy);

// Blocks until every connection handed over so far has been served and
// closed, or `limit` has passed. Returns how many are still being served: 0
// when all have ended. Thread-safe; meant for the main thread once it has
// stopped accepting.
int awaitConnectionsServed(std::chrono::milliseconds limit);

}  // namespace host

#endif  // HOST_CONNECTION_H_

// Serving one accepted connection on a thread of its own.
#ifndef HOST_CONNECTION_H_
#define HOST_CONNECTION_H_

namespace host {

// Thread routine; `handedCopy` is a soap context made by soap_copy() from the
// listener right after the accept. Serves the connection's request and
// releases the copy; the connection's socket is closed exactly once.
void serveConnection(void* handedCopy);

// Releases a handed copy that never reached a connection thread, closing its
// connection.
void discardHandedCopy(void* handedCopy);

}  // namespace host

#endif  // HOST_CONNECTION_H_

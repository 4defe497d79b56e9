// Socket options and flags for the SOAP engine, which differ from one system
// to the next. Thread-safe.
#ifndef PLATFORM_SOCKET_FLAGS_H_
#define PLATFORM_SOCKET_FLAGS_H_

namespace platform {

// The flags that make a send on a connection whose peer has gone fail with
// an error, instead of raising a signal that ends the whole process
// (MSG_NOSIGNAL on POSIX; 0 on systems that raise no such signal). Never
// fails.
int quietSendFlags();

// The socket option the engine sets on its listening socket before the bind.
// On POSIX it is SO_REUSEADDR, so that a restarted service binds its port at
// once while connections of its last run still linger in TIME_WAIT; there it
// never lets two listeners share a port. On Windows, whose listeners bind
// again at once anyway, it is SO_EXCLUSIVEADDRUSE, so that no other program
// can bind the same address and port while the service holds it. Never
// fails.
int listenerBindOption();

}  // namespace platform

#endif  // PLATFORM_SOCKET_FLAGS_H_

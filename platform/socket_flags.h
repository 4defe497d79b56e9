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

// The socket option the engine sets on its listening socket before the bind,
// so that a restarted service binds its port at once while connections of its
// last run still linger in TIME_WAIT: SO_REUSEADDR on POSIX, where it never
// lets two listeners share a port; 0, no option, on systems whose listeners
// bind again at once anyway (there the option would let another program take
// a port in use). Never fails.
int listenerBindOption();

}  // namespace platform

#endif  // PLATFORM_SOCKET_FLAGS_H_

// Flags for the sends of the SOAP engine on a connection, which differ from
// one system to the next. Thread-safe.
#ifndef PLATFORM_SOCKET_FLAGS_H_
#define PLATFORM_SOCKET_FLAGS_H_

namespace platform {

// The flags that make a send on a connection whose peer has gone fail with
// an error, instead of raising a signal that ends the whole process
// (MSG_NOSIGNAL on POSIX; 0 on systems that raise no such signal). Never
// fails.
int quietSendFlags();

}  // namespace platform

#endif  // PLATFORM_SOCKET_FLAGS_H_

// The Windows sockets' calls and error numbers, for the code that POSIX and
// Windows sockets share (socket_address.cpp): the BSD socket calls are the
// same on both, but for the type of a socket and where a failure's number
// is. platform/CMakeLists.txt picks this header or socket_calls_posix.h.
// Thread-safe.
#ifndef PLATFORM_SOCKET_CALLS_WIN32_H_
#define PLATFORM_SOCKET_CALLS_WIN32_H_

#include <winsock2.h>
#include <ws2tcpip.h>

namespace platform {

using SystemSocket = SOCKET;

// The Winsock error number of the socket call that failed last on this
// thread.
inline int lastSocketError() { return WSAGetLastError(); }

// The Winsock error number of a getnameinfo() that failed, which it leaves
// where every socket call leaves its own.
inline int nameLookupError(int) { return WSAGetLastError(); }

}  // namespace platform

#endif  // PLATFORM_SOCKET_CALLS_WIN32_H_

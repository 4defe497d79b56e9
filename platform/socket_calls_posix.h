// The POSIX sockets' calls and error numbers, for the code that POSIX and
// Windows sockets share (socket_address.cpp): the BSD socket calls are the
// same on both, but for the type of a socket and where a failure's number
// is. platform/CMakeLists.txt picks this header or socket_calls_win32.h.
// Thread-safe.
#ifndef PLATFORM_SOCKET_CALLS_POSIX_H_
#define PLATFORM_SOCKET_CALLS_POSIX_H_

#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

namespace platform {

using SystemSocket = int;

// The system error number of the socket call that failed last on this
// thread.
inline int lastSocketError() { return errno; }

// The system error number of a getnameinfo() that returned `failure`: its
// own codes are no system error numbers, so a failure of the system is its
// errno and any other one EINVAL.
inline int nameLookupError(int failure) {
  return failure == EAI_SYSTEM ? errno : EINVAL;
}

}  // namespace platform

#endif  // PLATFORM_SOCKET_CALLS_POSIX_H_

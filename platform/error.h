// The system's error number of the calling thread's last failed call: errno
// on POSIX, GetLastError() on Windows. It is printed untranslated.
#ifndef PLATFORM_ERROR_H_
#define PLATFORM_ERROR_H_

namespace platform {

int lastError();

// True when `error`, a system error number from accepting a connection, says
// that the peer reset or abandoned that connection before it was accepted:
// a failure of that one connection, not of the listener. Thread-safe; never
// fails.
bool isAbandonedConnection(int error);

}  // namespace platform

#endif  // PLATFORM_ERROR_H_

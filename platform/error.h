// What a system error number says, for the numbers that the platform's
// calls report: errno on POSIX, GetLastError() or Winsock's codes on
// Windows, which the service prints untranslated.
#ifndef PLATFORM_ERROR_H_
#define PLATFORM_ERROR_H_

#include <string>

namespace platform {

// True when `error`, a system error number, says that the process or the
// system has run out of a resource for the moment (descriptors of the
// process or of the system, socket buffers, memory), so that the same call
// may succeed once some of it is released. Thread-safe; never fails.
bool isResourceExhaustion(int error);

// True when `error`, a system error number from accepting a connection, says
// that the peer reset or abandoned that connection before it was accepted:
// a failure of that one connection, not of the listener. Thread-safe; never
// fails.
bool isAbandonedConnection(int error);

// True when `error`, a system error number from binding a socket, says that
// the address is not one of this machine's (not yet, perhaps: a network
// that has not got its address). Thread-safe; never fails.
bool isAddressNotAvailable(int error);

// True when `error`, a system error number from binding a socket, says that
// another socket holds the address and port: another program, or a
// connection of a process that has just ended and that the system keeps for
// a while. On Windows that includes a refusal as access denied, its answer
// for a port held exclusively. Thread-safe; never fails.
bool isAddressInUse(int error);

// The system's own text for `error`, a system error number, without a line
// end; empty when the system has none. Thread-safe; never fails.
std::string errorDescription(int error);

}  // namespace platform

#endif  // PLATFORM_ERROR_H_

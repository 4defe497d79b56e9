#include <windows.h>
#include <winsock2.h>

#include "platform/error.h"

namespace platform {

// Winsock's own codes for a full socket table and exhausted buffers, and the
// system's for memory.
bool isResourceExhaustion(int error) {
  return error == WSAEMFILE || error == WSAENOBUFS ||
         error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY;
}

// Winsock's accept() hands out the reset of a connection still in the
// backlog as a failure of its own; Wine's reports the connection as no
// longer connected.
bool isAbandonedConnection(int error) {
  return error == WSAECONNRESET || error == WSAECONNABORTED ||
         error == WSAENOTCONN;
}

bool isAddressNotAvailable(int error) { return error == WSAEADDRNOTAVAIL; }

// SO_EXCLUSIVEADDRUSE keeps the port from a new listener while a connection
// of the old one lingers.
bool isAddressInUse(int error) { return error == WSAEADDRINUSE; }

}  // namespace platform

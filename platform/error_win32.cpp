#include <winsock2.h>
#include <windows.h>

#include "platform/error.h"

namespace platform {

int lastError() { return static_cast<int>(GetLastError()); }

// Winsock's accept() hands out the reset of a connection still in the
// backlog as a failure of its own; Wine's reports the connection as no
// longer connected.
bool isAbandonedConnection(int error) {
  return error == WSAECONNRESET || error == WSAECONNABORTED ||
         error == WSAENOTCONN;
}

}  // namespace platform

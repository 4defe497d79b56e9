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
// of the old one lingers. A port that another socket holds for itself alone
// may be refused as access denied instead, as
// Microsoft's table of shared transport addresses gives it and as Wine
// does for any such port.
bool isAddressInUse(int error) {
  return error == WSAEADDRINUSE || error == WSAEACCES;
}

std::string errorDescription(int error) {
  char text[512] = "";
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  // The system's texts end with a line end, and some with a full stop too.
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                        text[length - 1] == ' ' || text[length - 1] == '.')) {
    --length;
  }
  return std::string(text, length);
}

}  // namespace platform

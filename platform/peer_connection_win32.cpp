#include <winsock2.h>

#include "platform/peer_connection.h"

namespace platform {

// A readable connection with nothing to read has ended: a peek then reads
// 0 bytes for an orderly close, or fails with the reset. select() with a
// zero time-out only looks, and fails for no socket.
bool peerHasLeft(intptr_t socket) {
  SOCKET handle = static_cast<SOCKET>(socket);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(handle, &readable);
  timeval now{0, 0};
  if (select(0, &readable, nullptr, nullptr, &now) != 1) return false;
  char byte;
  int peeked = recv(handle, &byte, 1, MSG_PEEK);
  if (peeked == 0) return true;
  if (peeked > 0) return false;
  int error = WSAGetLastError();
  return error == WSAECONNRESET || error == WSAECONNABORTED ||
         error == WSAENETRESET;
}

}  // namespace platform

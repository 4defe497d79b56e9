#include <winsock2.h>

#include "platform/peer_connection.h"

namespace platform {

// A readable connection with nothing to read has ended its peer's sending:
// a peek then reads 0 bytes after an orderly close or a half-close, or fails
// with the reset. select() with a zero time-out only looks, and fails for no
// socket.
PeerState peerState(intptr_t socket) {
  SOCKET handle = static_cast<SOCKET>(socket);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(handle, &readable);
  timeval now{0, 0};
  if (select(0, &readable, nullptr, nullptr, &now) != 1) {
    return PeerState::kOpen;
  }
  char byte;
  int peeked = recv(handle, &byte, 1, MSG_PEEK);
  if (peeked == 0) return PeerState::kHalfClosed;
  if (peeked > 0) return PeerState::kOpen;
  int error = WSAGetLastError();
  if (error == WSAECONNRESET || error == WSAECONNABORTED ||
      error == WSAENETRESET) {
    return PeerState::kReset;
  }
  return PeerState::kOpen;
}

}  // namespace platform

#include <poll.h>

#include "platform/peer_connection.h"

namespace platform {

// POLLRDHUP tells of the peer's end of sending even behind bytes not yet
// read, a TLS client's closing alert among them; a reset shows as POLLERR,
// and POLLHUP once neither way is open. poll() ignores a negative
// descriptor and reports nothing for it.
PeerState peerState(intptr_t socket) {
  pollfd look{static_cast<int>(socket), POLLRDHUP, 0};
  if (::poll(&look, 1, 0) != 1) return PeerState::kOpen;
  if ((look.revents & (POLLERR | POLLHUP)) != 0) return PeerState::kReset;
  if ((look.revents & POLLRDHUP) != 0) return PeerState::kHalfClosed;
  return PeerState::kOpen;
}

}  // namespace platform

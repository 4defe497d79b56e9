#include <poll.h>

#include "platform/peer_connection.h"

namespace platform {

// POLLRDHUP tells of the peer's close even behind bytes not yet read, a TLS
// client's closing alert among them; a reset shows as POLLERR or POLLHUP.
// poll() ignores a negative descriptor and reports nothing for it.
bool peerHasLeft(intptr_t socket) {
  pollfd look{static_cast<int>(socket), POLLRDHUP, 0};
  if (::poll(&look, 1, 0) != 1) return false;
  return (look.revents & (POLLRDHUP | POLLERR | POLLHUP)) != 0;
}

}  // namespace platform

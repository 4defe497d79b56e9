// Whether the client at the other end of an accepted connection is still
// there. Thread-safe; never blocks.
#ifndef PLATFORM_PEER_CONNECTION_H_
#define PLATFORM_PEER_CONNECTION_H_

#include <cstdint>

namespace platform {

enum class PeerState {
  kOpen,        // the connection is open both ways, or the look cannot tell
  kHalfClosed,  // the peer sends no more: it shut its sending side, or it
                // closed the connection, which looks the same until
                // something is sent to it
  kReset,       // the peer reset the connection, or both ways are shut
};

// What a look at the connection `socket`, without waiting, tells of its
// peer; kOpen for no socket and whenever the look cannot tell. A peer that
// closed the connection answers the next bytes sent to it with a reset,
// which a look after the send tells. On Windows a close that comes after
// bytes not yet read is seen only once they are read, so a TLS client's
// closing alert keeps its connection looking open.
PeerState peerState(intptr_t socket);

}  // namespace platform

#endif  // PLATFORM_PEER_CONNECTION_H_

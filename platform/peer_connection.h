// Whether the client at the other end of an accepted connection is still
// there. Thread-safe; never blocks.
#ifndef PLATFORM_PEER_CONNECTION_H_
#define PLATFORM_PEER_CONNECTION_H_

#include <cstdint>

namespace platform {

// True when the peer of `socket` has closed the connection (an orderly
// close) or reset it, as a look at the connection without waiting tells.
// False while it is open, for no socket, and whenever the look cannot tell.
// On Windows a close that comes after bytes not yet read is seen only once
// they are read, so a TLS client's closing alert keeps its connection
// looking open.
bool peerHasLeft(intptr_t socket);

}  // namespace platform

#endif  // PLATFORM_PEER_CONNECTION_H_

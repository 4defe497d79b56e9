// The local address of a bound socket, for the service's start line: which
// address and port the system actually gave it (a port of 0 asks it to
// choose one). Thread-safe.
#ifndef PLATFORM_SOCKET_ADDRESS_H_
#define PLATFORM_SOCKET_ADDRESS_H_

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct SocketAddress {
  std::string host;  // numeric: dotted IPv4 or IPv6 text, without brackets
  int port = 0;
};

// The address `socket` is bound to (a socket descriptor on POSIX, a SOCKET
// handle on Windows, widened). Returns nullopt with the system's error
// number in `error` when the system cannot tell, for example for a socket
// that is not bound.
std::optional<SocketAddress> localAddress(std::uintptr_t socket, int* error);

}  // namespace platform

#endif  // PLATFORM_SOCKET_ADDRESS_H_

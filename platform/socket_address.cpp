#include "platform/socket_address.h"

#include <cstdlib>

// The system's socket calls: socket_calls_posix.h or socket_calls_win32.h,
// as platform/CMakeLists.txt picks.
#include PLATFORM_SOCKET_CALLS

namespace platform {

std::optional<SocketAddress> localAddress(std::uintptr_t socket, int* error) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(static_cast<SystemSocket>(socket),
                  reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    *error = lastSocketError();
    return std::nullopt;
  }
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  int failure = getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host,
                            sizeof host, port, sizeof port,
                            NI_NUMERICHOST | NI_NUMERICSERV);
  if (failure != 0) {
    *error = nameLookupError(failure);
    return std::nullopt;
  }
  return SocketAddress{host, std::atoi(port)};
}

}  // namespace platform

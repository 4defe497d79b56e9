#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

#include "platform/socket_address.h"

namespace platform {

std::optional<SocketAddress> localAddress(std::uintptr_t socket, int* error) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(static_cast<int>(socket),
                  reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    *error = errno;
    return std::nullopt;
  }
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  int failure = getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host,
                            sizeof host, port, sizeof port,
                            NI_NUMERICHOST | NI_NUMERICSERV);
  if (failure != 0) {
    *error = failure == EAI_SYSTEM ? errno : EINVAL;
    return std::nullopt;
  }
  return SocketAddress{host, std::atoi(port)};
}

}  // namespace platform

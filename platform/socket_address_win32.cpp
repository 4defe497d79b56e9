#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>

#include "platform/socket_address.h"

namespace platform {

std::optional<SocketAddress> localAddress(std::uintptr_t socket, int* error) {
  sockaddr_storage address{};
  int length = sizeof address;
  if (getsockname(static_cast<SOCKET>(socket),
                  reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    *error = WSAGetLastError();
    return std::nullopt;
  }
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host,
                  sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    *error = WSAGetLastError();
    return std::nullopt;
  }
  return SocketAddress{host, std::atoi(port)};
}

}  // namespace platform

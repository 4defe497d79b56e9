#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "platform/stoppable_accept.h"

namespace platform {

// Winsock has no wait on a socket and an event together that leaves the
// listener as it is: an event selection would pass itself and the
// non-blocking mode on to every accepted socket. So the listener stays a
// plain blocking one, and a wait that the system's thread pool keeps on the
// stop event wakes its accept with a connection of its own, which accept()
// then refuses to hand on.
struct StoppableAccept::Impl {
  explicit Impl(Event& stop) : stop(stop) {}

  Event& stop;
  SOCKET listener = INVALID_SOCKET;
  // Where the wake-up connects: the listener's own address, with the
  // loopback address for one that listens on every interface.
  sockaddr_storage wakeAddress{};
  int wakeAddressLength = 0;
  // The wait on the stop event, registered by watch().
  HANDLE stopWait = nullptr;
  // The wake-up connection, kept open until the process ends so that it is
  // still waiting when the listener takes it.
  SOCKET wakeUp = INVALID_SOCKET;
};

namespace {

// The loopback address in place of the any-address of `address`.
void pointAtLoopback(sockaddr_storage* address) {
  if (address->ss_family == AF_INET) {
    auto* ipv4 = reinterpret_cast<sockaddr_in*>(address);
    if (ipv4->sin_addr.s_addr == htonl(INADDR_ANY)) {
      ipv4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
  } else if (address->ss_family == AF_INET6) {
    auto* ipv6 = reinterpret_cast<sockaddr_in6*>(address);
    if (IN6_IS_ADDR_UNSPECIFIED(&ipv6->sin6_addr)) {
      ipv6->sin6_addr = in6addr_loopback;
    }
  }
}

// Starts a connection to the listener without waiting for it: the listener
// completes it on its own, and accept() returns it.
SOCKET connectWithoutWaiting(const sockaddr_storage& address, int length) {
  SOCKET socket = ::socket(address.ss_family, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) return socket;
  u_long nonBlocking = 1;
  ioctlsocket(socket, FIONBIO, &nonBlocking);
  // Fails at once with WSAEWOULDBLOCK while the handshake goes on.
  connect(socket, reinterpret_cast<const sockaddr*>(&address), length);
  return socket;
}

// Runs on a thread of the system's pool once the stop event is set, only
// once; watch() has filled the wake-up's address before it registered the
// wait.
void CALLBACK wakeAccept(void* impl, BOOLEAN) {
  auto* state = static_cast<StoppableAccept::Impl*>(impl);
  state->wakeUp =
      connectWithoutWaiting(state->wakeAddress, state->wakeAddressLength);
}

}  // namespace

StoppableAccept::StoppableAccept(Event& stop)
    : impl_(std::make_unique<Impl>(stop)) {}

StoppableAccept::~StoppableAccept() {
  // Waits for a wake-up that has begun, so that it never outlives the state.
  if (impl_->stopWait != nullptr) {
    UnregisterWaitEx(impl_->stopWait, INVALID_HANDLE_VALUE);
  }
  if (impl_->wakeUp != INVALID_SOCKET) closesocket(impl_->wakeUp);
}

bool StoppableAccept::watch(Socket listener, int* error) {
  auto socket = static_cast<SOCKET>(listener);
  sockaddr_storage address{};
  int length = sizeof address;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) !=
      0) {
    *error = WSAGetLastError();
    return false;
  }
  pointAtLoopback(&address);
  impl_->listener = socket;
  impl_->wakeAddress = address;
  impl_->wakeAddressLength = length;
  // An event already set wakes the listener at once.
  if (!RegisterWaitForSingleObject(
          &impl_->stopWait, static_cast<HANDLE>(impl_->stop.nativeHandle()),
          wakeAccept, impl_.get(), INFINITE, WT_EXECUTEONLYONCE)) {
    *error = static_cast<int>(GetLastError());
    impl_->stopWait = nullptr;
    return false;
  }
  return true;
}

StoppableAccept::Socket StoppableAccept::accept(sockaddr* address,
                                                int* length) {
  if (impl_->stop.isSet()) {
    WSASetLastError(WSAECANCELLED);
    return kNoSocket;
  }
  SOCKET accepted = ::accept(impl_->listener, address, length);
  // Whatever came, the wake-up or a client, a stop asked for meanwhile ends
  // accepting; the connection is closed unserved.
  if (impl_->stop.isSet()) {
    if (accepted != INVALID_SOCKET) closesocket(accepted);
    WSASetLastError(WSAECANCELLED);
    return kNoSocket;
  }
  return static_cast<Socket>(accepted);
}

}  // namespace platform

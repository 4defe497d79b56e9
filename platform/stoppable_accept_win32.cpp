#include <windows.h>
#include <winsock2.h>

#include <atomic>
#include <cstdlib>

#include "platform/stoppable_accept.h"

namespace platform {

struct StoppableAccept::Impl {
  SOCKET listener = INVALID_SOCKET;
  // Manual reset: once set it stays set, so that every later accept() sees it.
  HANDLE stopSignal = nullptr;
  // Auto reset; set by Winsock whenever the listener has a connection waiting.
  HANDLE connectionWaiting = nullptr;
  std::atomic<bool> stopped{false};
};

StoppableAccept::StoppableAccept() : impl_(std::make_unique<Impl>()) {
  impl_->stopSignal = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  impl_->connectionWaiting = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (impl_->stopSignal == nullptr || impl_->connectionWaiting == nullptr) {
    std::abort();
  }
}

StoppableAccept::~StoppableAccept() {
  CloseHandle(impl_->connectionWaiting);
  CloseHandle(impl_->stopSignal);
}

// WSAEventSelect() also makes the listener non-blocking.
bool StoppableAccept::watch(Socket listener, int* error) {
  auto socket = static_cast<SOCKET>(listener);
  if (WSAEventSelect(socket, impl_->connectionWaiting, FD_ACCEPT) != 0) {
    *error = WSAGetLastError();
    return false;
  }
  impl_->listener = socket;
  return true;
}

StoppableAccept::Socket StoppableAccept::accept(sockaddr* address,
                                                int* length) {
  for (;;) {
    if (impl_->stopped.load()) {
      WSASetLastError(WSAECANCELLED);
      return kNoSocket;
    }
    SOCKET accepted = ::accept(impl_->listener, address, length);
    if (accepted != INVALID_SOCKET) {
      // An accepted socket takes over the listener's event selection and
      // non-blocking mode; the connection wants neither.
      WSAEventSelect(accepted, nullptr, 0);
      u_long nonBlocking = 0;
      ioctlsocket(accepted, FIONBIO, &nonBlocking);
      return static_cast<Socket>(accepted);
    }
    int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return kNoSocket;
    // Winsock sets the event again after this accept() while connections
    // are still waiting, so none is missed between the two calls.
    HANDLE waits[2] = {impl_->stopSignal, impl_->connectionWaiting};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_FAILED) {
      WSASetLastError(static_cast<int>(GetLastError()));
      return kNoSocket;
    }
  }
}

void StoppableAccept::stop() {
  impl_->stopped.store(true);
  SetEvent(impl_->stopSignal);
}

bool StoppableAccept::stopped() const { return impl_->stopped.load(); }

}  // namespace platform

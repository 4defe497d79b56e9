#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/stoppable_accept.h"

namespace platform {

struct StoppableAccept::Impl {
  int listener = -1;
  // Readable once stop() has written to it; never read, so it stays so.
  int stopSignal = -1;
  std::atomic<bool> stopped{false};
};

StoppableAccept::StoppableAccept() : impl_(std::make_unique<Impl>()) {
  impl_->stopSignal = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl_->stopSignal < 0) std::abort();
}

StoppableAccept::~StoppableAccept() { close(impl_->stopSignal); }

bool StoppableAccept::watch(Socket listener, int* error) {
  int descriptor = static_cast<int>(listener);
  int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) < 0) {
    *error = errno;
    return false;
  }
  impl_->listener = descriptor;
  return true;
}

StoppableAccept::Socket StoppableAccept::accept(sockaddr* address,
                                                int* length) {
  for (;;) {
    if (impl_->stopped.load()) {
      errno = ECANCELED;
      return kNoSocket;
    }
    auto size = static_cast<socklen_t>(*length);
    // A socket accepted on Linux does not take over the listener's
    // O_NONBLOCK, so it blocks as usual.
    int accepted = ::accept(impl_->listener, address, &size);
    if (accepted >= 0) {
      *length = static_cast<int>(size);
      return static_cast<Socket>(accepted);
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return kNoSocket;
    }
    // A connection that its client reset after the listener became readable
    // leaves it empty again: the accept above then finds nothing and this
    // wait goes on sleeping.
    pollfd waits[2] = {{impl_->listener, POLLIN, 0},
                       {impl_->stopSignal, POLLIN, 0}};
    if (poll(waits, 2, -1) < 0 && errno != EINTR) return kNoSocket;
  }
}

void StoppableAccept::stop() {
  impl_->stopped.store(true);
  // Only async-signal-safe calls, so that a signal handler may stop too. Each
  // call adds 1, far from the counter's limit, so the write never blocks.
  uint64_t one = 1;
  ssize_t written = write(impl_->stopSignal, &one, sizeof one);
  (void)written;
}

bool StoppableAccept::stopped() const { return impl_->stopped.load(); }

}  // namespace platform

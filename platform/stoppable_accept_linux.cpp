#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/stoppable_accept.h"

namespace platform {

struct StoppableAccept::Impl {
  explicit Impl(Event& stop) : stop(stop) {}

  Event& stop;  // polls readable once set
  int listener = -1;
};

StoppableAccept::StoppableAccept(Event& stop)
    : impl_(std::make_unique<Impl>(stop)) {}

StoppableAccept::~StoppableAccept() = default;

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
    if (impl_->stop.isSet()) {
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
                       {impl_->stop.pollDescriptor(), POLLIN, 0}};
    if (poll(waits, 2, -1) < 0 && errno != EINTR) return kNoSocket;
  }
}

}  // namespace platform

// Accepting connections on a listening socket until a stop event is set:
// accept() blocks until a connection comes or the event is set, and once it
// is set never blocks again. Neither side polls: on Linux the waiting thread
// sleeps on the socket and on the event's descriptor together; on Windows a
// wait that the system keeps on the event's handle wakes it with a
// connection of its own. accept() is for the one thread that accepts; the
// event may be set from any thread, a signal-waiting thread or a service
// control handler included, at any time, also before watch().
#ifndef PLATFORM_STOPPABLE_ACCEPT_H_
#define PLATFORM_STOPPABLE_ACCEPT_H_

#include <cstdint>
#include <memory>

#include "platform/event.h"

struct sockaddr;

namespace platform {

class StoppableAccept final {
 public:
  // A socket as the system numbers it: a descriptor on POSIX, a SOCKET
  // handle on Windows.
  using Socket = std::uintptr_t;
  static constexpr Socket kNoSocket = ~Socket{0};

  // Accepts until `stop` is set. REQUIRES: `stop` is a polled event
  // (Event::Polled::kYes) that outlives this object.
  explicit StoppableAccept(Event& stop);
  ~StoppableAccept();
  StoppableAccept(const StoppableAccept&) = delete;
  StoppableAccept& operator=(const StoppableAccept&) = delete;

  // Prepares `listener` for accept(), and on Windows has the system wait on
  // the stop event. Returns false with the system's error number in *error
  // when that fails. REQUIRES: `listener` is bound and
  // listening; called once, before accept().
  bool watch(Socket listener, int* error);

  // Waits until a connection can be accepted on the watched listener, or
  // the stop event is set, whichever comes first, and accepts it with the
  // peer's address in `address` (`*length` bytes at most, set to the bytes
  // used). The accepted socket blocks as sockets usually do. On failure returns
  // kNoSocket with the system's error number set where the system keeps it
  // for sockets (errno, WSAGetLastError()); once the stop event is set that
  // error is the system's "operation cancelled", and a connection accepted
  // then is closed unserved.
  Socket accept(sockaddr* address, int* length);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform

#endif  // PLATFORM_STOPPABLE_ACCEPT_H_

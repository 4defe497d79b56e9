// Accepting connections on a listening socket so that another thread can end
// the wait: accept() blocks until a connection comes or stop() is called, and
// once stop() has been called it never blocks again. Neither side polls: on
// POSIX the waiting thread sleeps on the socket and on the stop signal
// together; on Windows the stop wakes it with a connection of its own.
// accept() is for the one thread that accepts; stop() and stopped() are
// thread-safe and may be called from any thread, a signal-waiting thread or a
// service control handler included, at any time, also before watch().
#ifndef PLATFORM_STOPPABLE_ACCEPT_H_
#define PLATFORM_STOPPABLE_ACCEPT_H_

#include <cstdint>
#include <memory>

struct sockaddr;

namespace platform {

class StoppableAccept final {
 public:
  // A socket as the system numbers it: a descriptor on POSIX, a SOCKET
  // handle on Windows.
  using Socket = std::uintptr_t;
  static constexpr Socket kNoSocket = ~Socket{0};

  // Creates the stop signal. Aborts the process when the system refuses it,
  // since a service that cannot be stopped must not start.
  StoppableAccept();
  ~StoppableAccept();
  StoppableAccept(const StoppableAccept&) = delete;
  StoppableAccept& operator=(const StoppableAccept&) = delete;

  // Prepares `listener` for accept(). Returns false with the system's error
  // number in *error when that fails. REQUIRES: `listener` is bound and
  // listening; called once, before accept().
  bool watch(Socket listener, int* error);

  // Waits until a connection can be accepted on the watched listener, or
  // stop() is called, whichever comes first, and accepts it with the peer's
  // address in `address` (`*length` bytes at most, set to the bytes used).
  // The accepted socket blocks as sockets usually do. On failure returns
  // kNoSocket with the system's error number set where the system keeps it
  // for sockets (errno, WSAGetLastError()); after stop() that error is the
  // system's "operation cancelled", and stopped() is true.
  Socket accept(sockaddr* address, int* length);

  // Ends a wait in accept() and every later one. Never blocks; calling it
  // again does nothing more. A connection accepted once it has been called
  // is closed unserved.
  void stop();
  bool stopped() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform

#endif  // PLATFORM_STOPPABLE_ACCEPT_H_

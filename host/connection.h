// Serving one accepted connection on a thread of its own. The accept thread
// hands the thread only what is the connection's own (its socket, its peer
// and when it was accepted); the thread builds its one engine context, the
// service object, by copying a template prepared once from the listener.
#ifndef HOST_CONNECTION_H_
#define HOST_CONNECTION_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "stdsoap2.h"

class VarnoltService;

namespace host {

class ConnectionCaps;

// The context that every connection's own is copied from: the listener's
// settings, hooks (with their state), log settings, TLS context and allowed
// origins, and neither its listening socket nor any connection. It is
// written only while it is prepared; from then on any number of connection
// threads copy it at once, which only reads it.
class ConnectionTemplate final {
 public:
  // Copies `listener` as its settings stand. Returns null when there is no
  // memory for the copy. REQUIRES: every setting of `listener` is applied,
  // and it is not bound yet, so that the template never holds its socket.
  // The template shares the listener's TLS context and never ends it, so
  // the listener outlives it.
  static std::unique_ptr<ConnectionTemplate> prepare(const soap& listener);

  const soap& context() const { return context_; }

 private:
  explicit ConnectionTemplate(const soap& listener) : context_(listener) {}

  soap context_;
};

// The connections handed to a thread whose serving has not ended yet, so that
// an orderly stop can wait for them, and whether a connection thread has
// found no memory for its context. Thread-safe.
class ServedConnections final {
 public:
  ServedConnections() = default;
  ServedConnections(const ServedConnections&) = delete;
  ServedConnections& operator=(const ServedConnections&) = delete;

  // Counts a connection handed to its thread, until end() counts it ended.
  void begin();
  void end();

  // Blocks until every connection begun so far has ended, or `limit` has
  // passed. Returns how many are still being served: 0 when all have ended.
  // Meant for the main thread once it has stopped accepting.
  int await(std::chrono::milliseconds limit);

  // Whether a connection thread has found no memory for its context.
  bool contextsExhausted() const { return contextsExhausted_.load(); }

  // Notes for good that a connection thread has found no memory for its
  // context. Returns true only for the first such note.
  bool noteContextsExhausted() { return !contextsExhausted_.exchange(true); }

 private:
  std::mutex mutex_;
  std::condition_variable allEnded_;
  int serving_ = 0;  // guarded by mutex_
  std::atomic<bool> contextsExhausted_{false};
};

struct AcceptedConnection;

// How a routine that serves a connection is called: on the connection's own
// thread, with what the accept handed over.
using ServeRoutine = void (*)(const AcceptedConnection& connection);

// Where handOverConnection() hands connections to; fixed, and outliving
// every connection thread, while connections are accepted.
struct HandOver {
  const ConnectionTemplate* contexts;
  ServeRoutine serve;
  // Counts the connections handed over while they are served.
  ServedConnections* served;
  // When given, it admitted the connections; each one's place is given back
  // when it ends.
  ConnectionCaps* caps = nullptr;
  // When given, called once, on the first connection thread that finds no
  // memory for its context, so that the accept loop learns of it without
  // waiting for the next connection; it must not block.
  void (*outOfMemory)() = nullptr;
};

// What of the listener's state after an accept belongs to the connection:
// the fields that soap_accept() filled in, and when it did.
struct AcceptedConnection {
  const HandOver* handOver;
  SOAP_SOCKET socket;
  decltype(soap::peer) peer;
  size_t peerlen;
  unsigned int ip;
  unsigned int ip6[4];
  int port;
  // The peer's address as text, as soap_accept() wrote it.
  char host[sizeof(soap::host)];
  std::chrono::steady_clock::time_point acceptedAt;
};

// Takes the connection that `listener` has just accepted over from it into
// `connection`: the listener no longer names its socket. REQUIRES: the
// thread that accepted, right after a successful soap_accept().
void takeAccepted(soap* listener, const HandOver& to,
                  AcceptedConnection* connection);

// Serves the connection's request with a VarnoltService, and closes its
// socket exactly once.
void serveConnection(const AcceptedConnection& connection);

// What serveConnection() does with the service object that it has built
// from the hand-over's template, for a routine that serves with a class
// derived from VarnoltService: gives the service object the connection,
// completes the TLS handshake when the listener speaks TLS, starts the
// request's time (from the accept, or over TLS from the handshake's end) and
// serves the request. The service object
// closes the socket when it is destroyed. When the service object could not
// be built (no memory for its copy), closes the connection unserved and
// tells the hand-over (HandOver::outOfMemory,
// ServedConnections::contextsExhausted()).
void serveAccepted(VarnoltService& service,
                   const AcceptedConnection& connection);

// Hands the connection that `listener` has just accepted to a detached
// connection thread of its own, which writes the connection's line on
// standard error and runs `to.serve`; the request's time starts now
// (soap/request_deadline.h). When the thread cannot be started the
// connection is closed unserved. Returns false, leaving the connection with
// the listener, when there is no memory for a connection's context: the
// thread's stack, on which the context lives, cannot be had, or a
// connection thread has found none for its copy.
// REQUIRES: main thread, right after a successful soap_accept().
bool handOverConnection(soap* listener, const HandOver& to);

}  // namespace host

#endif  // HOST_CONNECTION_H_

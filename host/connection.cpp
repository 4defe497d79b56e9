#include "host/connection.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "host/connection_caps.h"
#include "platform/console_line.h"
#include "platform/thread.h"
#include "soap/engine_logs.h"
#include "soap/request_deadline.h"
#include "soap/socket_number.h"
#include "soapVarnoltService.h"

namespace host {
namespace {

// The connections handed to a thread whose serving has not ended yet, so that
// an orderly stop can wait for them.
class ServedConnections final {
 public:
  void begin() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++serving_;
  }
  void end() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Under the lock, so that the waiter cannot miss it between its check
    // and its sleep.
    if (--serving_ == 0) allEnded_.notify_all();
  }
  int await(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    allEnded_.wait_for(lock, limit, [this] { return serving_ == 0; });
    return serving_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable allEnded_;
  int serving_ = 0;
};

ServedConnections servedConnections;

// What a connection thread that handOverConnection() started is given: its
// routine, the context copy and, when caps admitted the connection, where
// its place goes back.
struct HandedConnection {
  void (*serve)(void* handedCopy);
  soap* copy;
  ConnectionCaps* caps;
  ClientAddress address;

  void givePlaceBack() const {
    if (caps != nullptr) caps->release(address);
  }
};

// The routine of such a thread: serves, gives the connection's place back,
// then counts the connection ended.
void serveHandedConnection(void* handed) {
  auto* connection = static_cast<HandedConnection*>(handed);
  connection->serve(connection->copy);
  connection->givePlaceBack();
  delete connection;
  servedConnections.end();
}

// soap_copy() made the copy with operator new, so soap_free(), which ends the
// context (soap_done) and deletes it, is the release that matches; free()
// would not be.
void releaseCopy(soap* copy) {
  soap_destroy(copy);
  soap_end(copy);
  soap_free(copy);
}

// The engine's text for a failure, on one line: OpenSSL's reasons come one
// per line.
std::string oneLine(const char* text) {
  std::string line;
  if (text == nullptr) return line;
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at != '\n') {
      line += *at;
    } else if (at[1] != '\0') {
      line += "; ";
    }
  }
  return line;
}

// A TLS listener's connections arrive here before their handshake, so that a
// client that never completes it holds up only this thread, for at most the
// handshake's time: the engine's handshake loop waits within its time-outs,
// which are set to that time while it runs. The handshake runs on the
// service object, the context that then serves: its construction copied the
// handed context again, and TLS set up on that copy would leave the service
// answering in plaintext. The request's time starts once the handshake is
// done. Returns false, with the connection closed, when it fails.
bool completeHandshake(VarnoltService& service, soap* handedCopy) {
  if (service.ctx == nullptr) return true;
  const int receiveTimeout = service.recv_timeout;
  const int sendTimeout = service.send_timeout;
  const std::chrono::milliseconds limit = soapbinding::handshakeTime(&service);
  // Negative: in microseconds, as the engine takes a time-out under a
  // second.
  service.recv_timeout = service.send_timeout =
      -static_cast<int>(std::chrono::microseconds(limit).count());
  const auto started = std::chrono::steady_clock::now();
  const int outcome = soap_ssl_accept(&service);
  service.recv_timeout = receiveTimeout;
  service.send_timeout = sendTimeout;
  if (outcome == SOAP_OK) {
    soapbinding::startRequestClock(&service);
    return true;
  }
  // No hook of the engine sees a failed handshake. The handed copy still
  // names the socket that the engine has just closed.
  if (std::chrono::steady_clock::now() - started >= limit) {
    soapbinding::trace(handedCopy,
                       "TLS handshake not complete within %lld ms, connection "
                       "closed",
                       static_cast<long long>(limit.count()));
  } else {
    soapbinding::trace(handedCopy, "TLS handshake failed: %s",
                       oneLine(*soap_faultstring(&service)).c_str());
  }
  return false;
}

}  // namespace

bool handOverConnection(soap* listener, void (*serve)(void* handedCopy),
                        ConnectionCaps* caps) {
  SOAP_SOCKET socket = listener->socket;
  auto* connection =
      new HandedConnection{serve, nullptr, caps, clientAddress(listener)};
  connection->copy = soap_copy(listener);
  if (connection->copy == nullptr) {
    connection->givePlaceBack();
    delete connection;
    return false;
  }
  // The connection now belongs to the copy; the listener forgets it so that
  // its own end never closes a socket a connection thread still uses.
  listener->socket = SOAP_INVALID_SOCKET;
  soapbinding::startRequestClock(connection->copy);
  servedConnections.begin();
  platform::ThreadStart thread =
      platform::startDetachedThread(serveHandedConnection, connection);
  if (!thread.started) {
    discardHandedCopy(connection->copy);
    connection->givePlaceBack();
    delete connection;
    servedConnections.end();
    return true;
  }
  unsigned long ip = listener->ip;
  char line[160];
  std::snprintf(line, sizeof line,
                "Thread %ld accepts socket %s connection from IP "
                "%lu.%lu.%lu.%lu\n",
                thread.id, soapbinding::socketNumber(socket).c_str(),
                (ip >> 24) & 0xFF, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF,
                ip & 0xFF);
  platform::writeConsoleErrorText(line);
  return true;
}

void serveConnection(void* handedCopy) {
  auto* copy = static_cast<soap*>(handedCopy);
  // The service object takes over the connection's socket; it is destroyed,
  // and closes that socket, when this block ends.
  VarnoltService service(*copy);
  serveHandedCopy(service, copy);
}

void serveHandedCopy(VarnoltService& service, soap* handedCopy) {
  if (completeHandshake(service, handedCopy)) service.serve();
  // By now the socket's number may belong to a newer connection, so the
  // copy must not close it.
  handedCopy->socket = SOAP_INVALID_SOCKET;
  releaseCopy(handedCopy);
}

void discardHandedCopy(void* handedCopy) {
  releaseCopy(static_cast<soap*>(handedCopy));
}

int awaitConnectionsServed(std::chrono::milliseconds limit) {
  return servedConnections.await(limit);
}

}  // namespace host

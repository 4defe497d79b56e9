#include "host/connection.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/console_line.h"
#include "platform/thread.h"
#include "soap/engine_logs.h"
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

// What a connection thread that handOverConnection() started is given.
struct HandedConnection {
  void (*serve)(void* handedCopy);
  soap* copy;
};

// The routine of such a thread: serves, then counts the connection ended.
void serveHandedConnection(void* handed) {
  auto* connection = static_cast<HandedConnection*>(handed);
  connection->serve(connection->copy);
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
// connection's time-outs. The handshake runs on the service object, the
// context that then serves: its construction copied the handed context
// again, and TLS set up on that copy would leave the service answering in
// plaintext. Returns false, with the connection closed, when it fails.
bool completeHandshake(VarnoltService& service, soap* handedCopy) {
  if (service.ctx == nullptr) return true;
  if (soap_ssl_accept(&service) == SOAP_OK) return true;
  // No hook of the engine sees a failed handshake. The handed copy still
  // names the socket that the engine has just closed.
  soapbinding::trace(handedCopy, "TLS handshake failed: %s",
                     oneLine(*soap_faultstring(&service)).c_str());
  return false;
}

}  // namespace

bool handOverConnection(soap* listener, void (*serve)(void* handedCopy)) {
  SOAP_SOCKET socket = listener->socket;
  soap* copy = soap_copy(listener);
  if (copy == nullptr) return false;
  // The connection now belongs to the copy; the listener forgets it so that
  // its own end never closes a socket a connection thread still uses.
  listener->socket = SOAP_INVALID_SOCKET;
  auto* connection = new HandedConnection{serve, copy};
  servedConnections.begin();
  platform::ThreadStart thread =
      platform::startDetachedThread(serveHandedConnection, connection);
  if (!thread.started) {
    delete connection;
    discardHandedCopy(copy);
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

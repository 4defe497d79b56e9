#include "host/connection.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "host/connection_caps.h"
#include "platform/console_line.h"
#include "platform/error.h"
#include "platform/thread.h"
#include "soap/engine_logs.h"
#include "soap/request_deadline.h"
#include "soap/socket_number.h"
#include "soapVarnoltService.h"

namespace host {
namespace {

void givePlaceBack(const AcceptedConnection& connection) {
  ConnectionCaps* caps = connection.handOver->caps;
  if (caps == nullptr) return;
  caps->release(clientAddress(connection.ip6));
}

// Closes a connection that no context serves, as the engine's end of a
// context closes its socket; `engine` lends its socket functions.
void closeUnserved(soap* engine, SOAP_SOCKET socket) {
  engine->fshutdownsocket(engine, socket, SOAP_SHUT_RDWR);
  engine->fclosesocket(engine, socket);
}

// Copies the fields that soap_accept() fills in for a connection, which a
// context and an AcceptedConnection name alike.
template <typename From, typename To>
void copyConnectionFields(const From& from, To* to) {
  to->socket = from.socket;
  std::memcpy(&to->peer, &from.peer, sizeof to->peer);
  to->peerlen = from.peerlen;
  to->ip = from.ip;
  std::memcpy(to->ip6, from.ip6, sizeof to->ip6);
  to->port = from.port;
  std::memcpy(to->host, from.host, std::strlen(from.host) + 1);
}

// Gives `service` the connection, as soap_accept() would have left it.
void giveConnection(soap& service, const AcceptedConnection& connection) {
  copyConnectionFields(connection, &service);
  service.error = SOAP_OK;
  service.errmode = 0;
  service.errnum = 0;
  service.keep_alive =
      -(((service.imode | service.omode) & SOAP_IO_KEEPALIVE) != 0);
}

void writeConnectionLine(const AcceptedConnection& connection) {
  const unsigned long ip = connection.ip;
  char line[160];
  std::snprintf(line, sizeof line,
                "Thread %ld accepts socket %s connection from IP "
                "%lu.%lu.%lu.%lu\n",
                platform::currentThreadId(),
                soapbinding::socketNumber(connection.socket).c_str(),
                (ip >> 24) & 0xFF, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF,
                ip & 0xFF);
  platform::writeConsoleErrorText(line);
}

// The routine of a thread that handOverConnection() started: tells of the
// connection, serves it, gives its place back, then counts it ended.
void serveHandedConnection(void* handed) {
  auto* connection = static_cast<AcceptedConnection*>(handed);
  writeConnectionLine(*connection);
  connection->handOver->serve(*connection);
  givePlaceBack(*connection);
  ServedConnections* served = connection->handOver->served;
  delete connection;
  served->end();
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
// which are set to that time while it runs. The request's time starts once
// the handshake is done. Returns false, with the connection closed, when it
// fails.
bool completeHandshake(VarnoltService& service) {
  const SOAP_SOCKET socket = service.socket;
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
    soapbinding::startRequestClock(&service, std::chrono::steady_clock::now());
    return true;
  }
  // No hook of the engine sees a failed handshake. The engine has closed
  // the socket, so the line names it by the number it had. The engine's
  // handshake waits a number of times that the limit sets, each ended early
  // by any byte, so a client that trickles its hello runs them out before
  // the limit's time: a handshake still waiting for bytes was cut by the
  // limit all the same.
  const char* fault = *soap_faultstring(&service);
  const bool stillWaiting =
      fault != nullptr && std::strncmp(fault, "SSL_ERROR_WANT_", 15) == 0;
  if (stillWaiting || std::chrono::steady_clock::now() - started >= limit) {
    soapbinding::traceSocket(socket,
                             "TLS handshake not complete within %lld ms, "
                             "connection closed",
                             static_cast<long long>(limit.count()));
  } else {
    soapbinding::traceSocket(socket, "TLS handshake failed: %s",
                             oneLine(*soap_faultstring(&service)).c_str());
  }
  return false;
}

}  // namespace

std::unique_ptr<ConnectionTemplate> ConnectionTemplate::prepare(
    const soap& listener) {
  assert(!soap_valid_socket(listener.master));
  std::unique_ptr<ConnectionTemplate> prepared(
      new (std::nothrow) ConnectionTemplate(listener));
  // A copy that failed for want of memory is left ended, no longer a copy.
  if (prepared == nullptr || prepared->context_.state != SOAP_COPY) {
    return nullptr;
  }
  return prepared;
}

void takeAccepted(soap* listener, const HandOver& to,
                  AcceptedConnection* connection) {
  connection->handOver = &to;
  connection->acceptedAt = std::chrono::steady_clock::now();
  copyConnectionFields(*listener, connection);
  // The listener forgets the connection, so that its own end never closes
  // a socket that a connection thread still uses.
  listener->socket = SOAP_INVALID_SOCKET;
}

bool handOverConnection(soap* listener, const HandOver& to) {
  if (to.served->contextsExhausted()) return false;
  auto* connection = new (std::nothrow) AcceptedConnection;
  if (connection == nullptr) return false;
  takeAccepted(listener, to, connection);
  to.served->begin();
  const platform::ThreadStart thread =
      platform::startDetachedThread(serveHandedConnection, connection);
  if (thread.started) return true;
  to.served->end();
  givePlaceBack(*connection);
  // Without memory for the thread's stack there is none for the context
  // that would live on it; the listener's end closes the connection then.
  const bool noMemory = platform::isResourceExhaustion(thread.error);
  if (noMemory) {
    listener->socket = connection->socket;
  } else {
    closeUnserved(listener, connection->socket);
  }
  delete connection;
  return !noMemory;
}

void serveConnection(const AcceptedConnection& connection) {
  // Copied from the template; it takes over the connection's socket and
  // closes it when this block ends.
  VarnoltService service(connection.handOver->contexts->context());
  serveAccepted(service, connection);
}

void serveAccepted(VarnoltService& service,
                   const AcceptedConnection& connection) {
  // A copy that failed for want of memory is left ended, no longer a copy,
  // with the engine's own socket functions.
  if (service.state != SOAP_COPY) {
    closeUnserved(&service, connection.socket);
    void (*outOfMemory)() = connection.handOver->outOfMemory;
    if (connection.handOver->served->noteContextsExhausted() &&
        outOfMemory != nullptr) {
      outOfMemory();
    }
    return;
  }
  giveConnection(service, connection);
  // Without TLS the request's time runs from the accept.
  if (service.ctx == nullptr) {
    soapbinding::startRequestClock(&service, connection.acceptedAt);
  } else if (!completeHandshake(service)) {
    return;
  }
  service.serve();
}

void ServedConnections::begin() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++serving_;
}

void ServedConnections::end() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Under the lock, so that the waiter cannot miss it between its check and
  // its sleep.
  if (--serving_ == 0) allEnded_.notify_all();
}

int ServedConnections::await(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  allEnded_.wait_for(lock, limit, [this] { return serving_ == 0; });
  return serving_;
}

}  // namespace host

#include "host/accept_loop.h"

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "host/connection.h"
#include "host/connection_caps.h"
#include "host/service.h"
#include "host/service_host.h"
#include "host/service_stop.h"
#include "platform/console_line.h"
#include "platform/error.h"
#include "platform/process_limits.h"
#include "platform/stoppable_accept.h"
#include "soapH.h"

namespace host {
namespace {

// How long accepting rests after the process or the system ran out of
// descriptors or memory for a new connection.
constexpr std::chrono::milliseconds kExhaustionPause(100);

// Descriptors kept for what is not a connection: the standard streams, the
// listener, the logs and their rotation, and a few for each link's directory
// and change notifications.
constexpr long kReservedDescriptors = 16;
constexpr long kDescriptorsPerLink = 4;

// Process-wide: the engine calls its accept hook with the listener alone,
// whose user data is the print calls' context. Never destroyed, as the stop
// it waits on.
platform::StoppableAccept& acceptStop() {
  static auto* accept = new platform::StoppableAccept(serviceStop());
  return *accept;
}

// The engine's accept, through the wait that a stop request ends.
SOAP_SOCKET acceptUnlessStopped(soap*, SOAP_SOCKET, sockaddr* address,
                                int* length) {
  return static_cast<SOAP_SOCKET>(acceptStop().accept(address, length));
}

AcceptEnd noContextMemory() {
  reportNoContextMemory();
  return AcceptEnd::kNoContext;
}

// The connections the process's descriptors have room for: each holds its
// socket and, while its print call runs, one exchange file at a time.
std::size_t connectionRoom(std::size_t links) {
  long limit = platform::openFileLimit();
  if (limit == 0) return std::numeric_limits<std::size_t>::max();
  long spare = limit - kReservedDescriptors -
               kDescriptorsPerLink * static_cast<long>(links);
  return spare < 2 ? 1 : static_cast<std::size_t>(spare / 2);
}

// What an accept that gave no connection means: the loop's end, or nothing
// when accepting goes on. `exhausted` says whether the spell of exhaustion
// that the last accepts met goes on.
std::optional<AcceptEnd> afterFailedAccept(Service& service, bool* exhausted) {
  soap& listener = service.listener;
  if (service.served.contextsExhausted()) return noContextMemory();
  if (stopRequested()) return AcceptEnd::kStopped;
  if (listener.errnum == 0) {
    platform::writeConsoleErrorText("server timed out\n");
    return AcceptEnd::kTimedOut;
  }
  // A client that reset its connection before it was accepted has only
  // given up on its own request.
  if (platform::isAbandonedConnection(listener.errnum)) return std::nullopt;
  if (!platform::isResourceExhaustion(listener.errnum)) {
    reportFault(listener);
    endProcess(service, 1);
  }
  // Out of descriptors or memory, the fault is reported once for the whole
  // spell. Connections that end give their descriptors back, and the listen
  // backlog holds new ones meanwhile; so accepting rests for a moment,
  // blocked rather than trying again at once, which would spin on the same
  // failure, and then goes on.
  if (!*exhausted) reportFault(listener);
  *exhausted = true;
  std::this_thread::sleep_for(kExhaustionPause);
  return std::nullopt;
}

}  // namespace

void makeStoppable(Service& service) {
  soap& listener = service.listener;
  int error = 0;
  if (!acceptStop().watch(
          static_cast<platform::StoppableAccept::Socket>(listener.master),
          &error)) {
    platform::writeConsoleErrorText("Unable to wait for connections. Error=" +
                                    std::to_string(error) + "\n");
    endProcess(service, 1);
  }
  listener.faccept = acceptUnlessStopped;
}

void prepareHandOver(Service& service) {
  const config::ClientLimits& limits = service.settings.limits;
  service.caps.reset(new ConnectionCaps(
      static_cast<std::size_t>(limits.maxConnections),
      static_cast<std::size_t>(limits.maxConnectionsPerAddress),
      connectionRoom(service.links.count()), serviceStop()));
  // A connection thread that finds no memory for its context sets the stop,
  // which ends the accept loop's waits; the loop then finds
  // contextsExhausted().
  service.handOver = {service.connectionTemplate.get(), serveConnection,
                      &service.served, service.caps.get(), requestStop};
}

AcceptEnd acceptConnections(Service& service) {
  soap& listener = service.listener;
  ConnectionCaps& caps = *service.caps;
  bool exhausted = false;
  for (;;) {
    caps.waitForRoom();
    SOAP_SOCKET socket = soap_accept(&listener);
    if (!soap_valid_socket(socket)) {
      std::optional<AcceptEnd> end = afterFailedAccept(service, &exhausted);
      if (end) return *end;
      continue;
    }
    exhausted = false;
    if (!caps.admit(&listener)) continue;
    if (!handOverConnection(&listener, service.handOver)) {
      return noContextMemory();
    }
  }
}

void reportNoContextMemory() {
  platform::writeConsoleErrorText(
      "Out of memory for a connection's context. Terminating...\n");
}

}  // namespace host

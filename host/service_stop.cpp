#include "host/service_stop.h"

#include <chrono>
#include <string>

#include "host/connection.h"
#include "host/service.h"
#include "host/service_host.h"
#include "platform/console_line.h"
#include "platform/event.h"

namespace host {
namespace {

// After a stop request, with the listener closed: no new exchange begins, so
// the connections in progress end within their calls' own time-outs; a call
// that waits for its driver without a limit is given the grace at most.
void awaitCallsInProgress(Service& service) {
  const std::chrono::milliseconds grace(service.settings.stopGracePeriod);
  service.observer.stopping(grace);
  platform::writeConsoleErrorText(
      "Stopping: no new connections; waiting up to " +
      std::to_string(grace.count()) + " ms for the calls in progress\n");
  int unfinished = service.served.await(grace);
  if (unfinished > 0) {
    platform::writeConsoleErrorText("Stopping: " + std::to_string(unfinished) +
                                    " connections still in progress after " +
                                    std::to_string(grace.count()) + " ms\n");
  }
}

}  // namespace

void shutDown(Service& service, AcceptEnd end) {
  soap_done(&service.listener);
  if (end != AcceptEnd::kNoContext && stopRequested()) {
    awaitCallsInProgress(service);
    platform::writeConsoleErrorText("Stopped\n");
  }
  // At once, while connection threads may still run: they must neither find
  // shared state released by static clean-up nor outlive it.
  endProcess(service, end == AcceptEnd::kNoContext ? 1 : 0);
}

platform::Event& serviceStop() {
  static auto* stop = new platform::Event(platform::Event::Polled::kYes);
  return *stop;
}

bool stopRequested() { return serviceStop().isSet(); }

void requestStop() { serviceStop().set(); }

}  // namespace host

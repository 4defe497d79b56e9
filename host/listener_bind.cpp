#include "host/listener_bind.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "host/service.h"
#include "host/service_host.h"
#include "host/service_stop.h"
#include "platform/address_changes.h"
#include "platform/console_line.h"
#include "platform/error.h"
#include "platform/event.h"

namespace host {
namespace {

using std::chrono::milliseconds;

constexpr int kListenBacklog = 100;

// A port still held by a connection of the last run is free again once the
// system lets that connection go; nothing tells when, so the bind is tried
// again after a pause that grows, soon at first for a quick restart.
constexpr milliseconds kFirstPortPause(200);
constexpr milliseconds kLongestPortPause(2000);

}  // namespace

SOAP_SOCKET bindListener(Service& service, const char* address, int port,
                         bool* stopped) {
  soap& listener = service.listener;
  milliseconds wait = service.observer.bindWait();
  *stopped = false;
  // Followed before the first try, so that no change between a failed try
  // and the wait goes unseen. Without it an address that is not up yet is a
  // failure at once.
  std::unique_ptr<platform::AddressChanges> changes;
  int error = 0;
  if (address != nullptr && wait.count() > 0) {
    changes = platform::AddressChanges::follow(serviceStop(), &error);
  }
  auto deadline = std::chrono::steady_clock::now() + wait;
  milliseconds portPause = kFirstPortPause;
  bool waited = false;
  bool saidAddress = false;
  bool saidPort = false;
  for (;;) {
    SOAP_SOCKET master = soap_bind(&listener, address, port, kListenBacklog);
    if (soap_valid_socket(master)) return master;
    bool addressNotUp =
        changes != nullptr && platform::isAddressNotAvailable(listener.errnum);
    bool portInUse =
        wait.count() > 0 && platform::isAddressInUse(listener.errnum);
    auto left = std::chrono::duration_cast<milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if ((!addressNotUp && !portInUse) || left.count() <= 0) return master;
    if (!waited) service.observer.waitingToBind();
    waited = true;
    std::string waitText =
        "waiting up to " + std::to_string(wait.count()) + " ms for it\n";
    if (addressNotUp) {
      if (!saidAddress) {
        platform::writeConsoleErrorText("Address " + std::string(address) +
                                        " is not this machine's yet; " +
                                        waitText);
      }
      saidAddress = true;
      if (changes->waitForChange(static_cast<uint32_t>(left.count())).outcome ==
          platform::WaitOutcome::kFailed) {
        return master;
      }
    } else {
      if (!saidPort) {
        platform::writeConsoleErrorText("Port " + std::to_string(port) +
                                        " is still in use; " + waitText);
      }
      saidPort = true;
      serviceStop().wait(
          static_cast<uint32_t>(std::min(portPause, left).count()));
      portPause = std::min(portPause * 2, kLongestPortPause);
    }
    if (stopRequested()) {
      *stopped = true;
      return master;
    }
  }
}

}  // namespace host

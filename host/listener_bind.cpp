#include "host/listener_bind.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "host/service.h"
#include "host/service_host.h"
#include "platform/address_changes.h"
#include "platform/console_line.h"
#include "platform/error.h"

namespace host {
namespace {

using std::chrono::milliseconds;

constexpr int kListenBacklog = 100;

// A port still held by a connection of the last run is free again once the
// system lets that connection go; nothing tells when, so the bind is tried
// again after a pause that grows, soon at first for a quick restart.
constexpr milliseconds kFirstPortPause(200);
constexpr milliseconds kLongestPortPause(2000);

// The waits of the bind, which a stop request ends. Created on first use
// and never destroyed, as a stop may be asked for at any moment of the
// process's life, by a thread that has no context to find the service by.
class BindWaits final {
 public:
  void end() {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    if (changes_ != nullptr) changes_->wake();
    woken_.notify_all();
  }

  bool ended() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_;
  }

  // From now on end() also wakes `changes`, until follow(nullptr).
  void follow(platform::AddressChanges* changes) {
    std::lock_guard<std::mutex> lock(mutex_);
    changes_ = changes;
    if (ended_ && changes_ != nullptr) changes_->wake();
  }

  // Sleeps for `pause`, or until end().
  void sleep(milliseconds pause) {
    std::unique_lock<std::mutex> lock(mutex_);
    woken_.wait_for(lock, pause, [this] { return ended_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool ended_ = false;
  platform::AddressChanges* changes_ = nullptr;
};

BindWaits& bindWaits() {
  static auto* waits = new BindWaits();
  return *waits;
}

// Follows the machine's address changes while the bind waits for them.
class FollowedChanges final {
 public:
  explicit FollowedChanges(std::unique_ptr<platform::AddressChanges> changes)
      : changes_(std::move(changes)) {
    bindWaits().follow(changes_.get());
  }
  ~FollowedChanges() { bindWaits().follow(nullptr); }
  FollowedChanges(const FollowedChanges&) = delete;
  FollowedChanges& operator=(const FollowedChanges&) = delete;

  platform::AddressChanges* get() const { return changes_.get(); }

 private:
  std::unique_ptr<platform::AddressChanges> changes_;
};

}  // namespace

SOAP_SOCKET bindListener(Service& service, const char* address, int port,
                         bool* stopped) {
  soap& listener = service.listener;
  milliseconds wait = service.observer.bindWait();
  *stopped = false;
  // Followed before the first try, so that no change between a failed try
  // and the wait goes unseen. Without it an address that is not up yet is a
  // failure at once.
  std::unique_ptr<platform::AddressChanges> followed;
  int error = 0;
  if (address != nullptr && wait.count() > 0) {
    followed = platform::AddressChanges::follow(&error);
  }
  FollowedChanges changes(std::move(followed));
  auto deadline = std::chrono::steady_clock::now() + wait;
  milliseconds portPause = kFirstPortPause;
  bool waited = false;
  bool saidAddress = false;
  bool saidPort = false;
  for (;;) {
    SOAP_SOCKET master = soap_bind(&listener, address, port, kListenBacklog);
    if (soap_valid_socket(master)) return master;
    bool addressNotUp = changes.get() != nullptr &&
                        platform::isAddressNotAvailable(listener.errnum);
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
      if (changes.get()
              ->waitForChange(static_cast<uint32_t>(left.count()))
              .outcome == platform::WaitOutcome::kFailed) {
        return master;
      }
    } else {
      if (!saidPort) {
        platform::writeConsoleErrorText("Port " + std::to_string(port) +
                                        " is still in use; " + waitText);
      }
      saidPort = true;
      bindWaits().sleep(std::min(portPause, left));
      portPause = std::min(portPause * 2, kLongestPortPause);
    }
    if (bindWaits().ended()) {
      *stopped = true;
      return master;
    }
  }
}

void endBindWaits() { bindWaits().end(); }

}  // namespace host

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/address_changes.h"

namespace platform {

// A route netlink socket that receives the kernel's messages on added and
// removed addresses, and the stop's descriptor, readable once it is set.
struct AddressChanges::Impl {
  int socket = -1;
  int stop = -1;
  ~Impl() {
    if (socket >= 0) close(socket);
  }
};

AddressChanges::AddressChanges(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

AddressChanges::~AddressChanges() = default;

std::unique_ptr<AddressChanges> AddressChanges::follow(Event& stop,
                                                       int* error) {
  auto impl = std::make_unique<Impl>();
  impl->stop = stop.pollDescriptor();
  impl->socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          NETLINK_ROUTE);
  sockaddr_nl groups{};
  groups.nl_family = AF_NETLINK;
  groups.nl_groups = RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  if (impl->socket < 0 ||
      bind(impl->socket, reinterpret_cast<sockaddr*>(&groups), sizeof groups) !=
          0) {
    *error = errno;
    return nullptr;
  }
  return std::unique_ptr<AddressChanges>(new AddressChanges(std::move(impl)));
}

WaitResult AddressChanges::waitForChange(uint32_t timeoutMs) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - Clock::now());
    if (left.count() < 0) return {WaitOutcome::kTimedOut, 0};
    pollfd waits[] = {{impl_->socket, POLLIN, 0}, {impl_->stop, POLLIN, 0}};
    int ready = poll(waits, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return {WaitOutcome::kFailed, errno};
    if (ready == 0) return {WaitOutcome::kTimedOut, 0};
    // The stop stays set, so every later wait ends at once too.
    if (waits[1].revents != 0) return {WaitOutcome::kSignalled, 0};
    // Every message is a change; they are read away so that the next wait
    // sleeps until the next one.
    char messages[8192];
    while (recv(impl_->socket, messages, sizeof messages, 0) > 0) {
    }
    return {WaitOutcome::kSignalled, 0};
  }
}

}  // namespace platform

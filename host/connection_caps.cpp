#include "host/connection_caps.h"

#include <cstdio>
#include <string>

#include "soap/engine_logs.h"
#include "stdsoap2.h"

namespace host {
namespace {

// Dotted for IPv4, eight groups of hexadecimal digits for IPv6.
std::string addressText(const ClientAddress& address) {
  char text[48];
  if (address[0] == 0 && address[1] == 0 && address[2] == 0xFFFF) {
    unsigned int ip = address[3];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (ip >> 24) & 0xFF,
                  (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
  } else {
    std::snprintf(text, sizeof text, "%x:%x:%x:%x:%x:%x:%x:%x",
                  address[0] >> 16, address[0] & 0xFFFF, address[1] >> 16,
                  address[1] & 0xFFFF, address[2] >> 16, address[2] & 0xFFFF,
                  address[3] >> 16, address[3] & 0xFFFF);
  }
  return text;
}

}  // namespace

ClientAddress clientAddress(const soap* context) {
  return clientAddress(context->ip6);
}

ClientAddress clientAddress(const unsigned int (&ip6)[4]) {
  return {ip6[0], ip6[1], ip6[2], ip6[3]};
}

ConnectionCaps::ConnectionCaps(std::size_t maxConnections,
                               std::size_t maxPerAddress, std::size_t room,
                               platform::Event& stop)
    : maxConnections_(maxConnections),
      maxPerAddress_(maxPerAddress),
      room_(room),
      stop_(stop) {}

void ConnectionCaps::waitForRoom() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Reset before the look, so that a release after it still ends the
      // wait below.
      placeFreed_.reset();
      if (open_ < room_) return;
    }
    // A failed wait returns too: the accept after it blocks as usual.
    platform::EitherResult woken =
        platform::waitForEither(stop_, placeFreed_, platform::kInfinite);
    if (woken.outcome != platform::EitherOutcome::kSecond) return;
  }
}

ConnectionCaps::Cap ConnectionCaps::takePlace(const ClientAddress& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (open_ >= maxConnections_) return Cap::kOpen;
  std::size_t& fromAddress = byAddress_[address];
  if (fromAddress >= maxPerAddress_) return Cap::kPerAddress;
  ++fromAddress;
  ++open_;
  return Cap::kNone;
}

bool ConnectionCaps::admit(soap* listener) {
  const ClientAddress address = clientAddress(listener);
  const Cap cap = takePlace(address);
  if (cap == Cap::kNone) {
    if (refused_ > 0) {
      soapbinding::trace(listener,
                         "%llu connections refused over the caps since the "
                         "last one admitted",
                         refused_);
      refused_ = 0;
    }
    return true;
  }
  if (refused_++ == 0) {
    bool open = cap == Cap::kOpen;
    soapbinding::trace(listener,
                       "Connection from IP %s refused: at the cap of %zu %s; "
                       "refusing connections over the caps",
                       addressText(address).c_str(),
                       open ? maxConnections_ : maxPerAddress_,
                       open ? "open connections"
                            : "connections from one "
                              "address");
  }
  listener->fclosesocket(listener, listener->socket);
  listener->socket = SOAP_INVALID_SOCKET;
  return false;
}

void ConnectionCaps::release(const ClientAddress& address) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --open_;
    auto entry = byAddress_.find(address);
    if (--entry->second == 0) byAddress_.erase(entry);
  }
  placeFreed_.set();
}

}  // namespace host

// How many connections the service holds open at once: in all, and from any
// one client address, so that no client can take every place and others
// keep their share. A connection over a cap is closed at once, unserved, and
// accepting goes on. Refusals are counted in TEST.log rather than written a
// line each: a line when a spell of them begins, and one with their number
// when the next connection is admitted. Apart from the caps, accepting waits
// while as many connections are open as the process's descriptors have room
// for, so that their print calls can still open their exchange files; the
// listen backlog holds new connections meanwhile. Thread-safe.
#ifndef HOST_CONNECTION_CAPS_H_
#define HOST_CONNECTION_CAPS_H_

#include <array>
#include <cstddef>
#include <map>
#include <mutex>

#include "platform/event.h"

struct soap;

namespace host {

// A client's address as the engine gives it: an IPv6 address in four 32-bit
// words, an IPv4 one mapped into it.
using ClientAddress = std::array<unsigned int, 4>;

class ConnectionCaps final {
 public:
  // `room`: the connections the descriptors have room for; `stop`: the
  // service's stop, which ends the wait for room. REQUIRES: `stop` outlives
  // the caps.
  ConnectionCaps(std::size_t maxConnections, std::size_t maxPerAddress,
                 std::size_t room, platform::Event& stop);
  ConnectionCaps(const ConnectionCaps&) = delete;
  ConnectionCaps& operator=(const ConnectionCaps&) = delete;

  // Takes a place for the connection that `listener` has just accepted and
  // returns true; or, when a cap is reached, closes the connection and
  // returns false. REQUIRES: main thread, right after a successful
  // soap_accept() on `listener`.
  bool admit(soap* listener);

  // Blocks while connections fill the descriptors' room, until one ends or
  // the stop is set; returns at once once it is. REQUIRES: main thread,
  // before each soap_accept().
  void waitForRoom();

  // Gives back the place of an admitted connection from `address`.
  void release(const ClientAddress& address);

 private:
  enum class Cap { kNone, kOpen, kPerAddress };

  // The cap that refuses a connection from `address`, or kNone after taking
  // a place for it.
  Cap takePlace(const ClientAddress& address);

  const std::size_t maxConnections_;
  const std::size_t maxPerAddress_;
  const std::size_t room_;
  platform::Event& stop_;
  // Set by each release; reset by waitForRoom() before it looks.
  platform::Event placeFreed_;
  std::mutex mutex_;
  std::size_t open_ = 0;                            // guarded by mutex_
  std::map<ClientAddress, std::size_t> byAddress_;  // guarded by mutex_
  // Connections refused since the last one admitted; main thread only.
  unsigned long long refused_ = 0;
};

// The address of the peer of the connection that `context` holds.
ClientAddress clientAddress(const soap* context);

// The same address, from the engine's form of it (soap::ip6).
ClientAddress clientAddress(const unsigned int (&ip6)[4]);

}  // namespace host

#endif  // HOST_CONNECTION_CAPS_H_

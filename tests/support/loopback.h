// Plain socket clients on the loopback interface, for tests that speak HTTP
// to the service byte by byte.
#ifndef TESTS_SUPPORT_LOOPBACK_H_
#define TESTS_SUPPORT_LOOPBACK_H_

#include <string>

namespace testing_support {

// A TCP port that was free a moment ago: bound on every address with port
// 0, read, released.
int freePort();

// A connection to 127.0.0.1:`port`; throws when it cannot connect. Reads wait
// at most `timeoutSeconds`.
class Connection final {
 public:
  explicit Connection(int port, int timeoutSeconds = 30);
  // The same from the loopback address `fromIpv4`, such as 127.0.0.2, for a
  // test that needs clients of several addresses; empty leaves the choice
  // to the system, which takes 127.0.0.1.
  Connection(int port, int timeoutSeconds, const std::string& fromIpv4);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends every byte; false when the peer is gone.
  bool send(const std::string& bytes);
  // Everything until the peer closes, or until the read time-out; `closed`,
  // when given, tells which of the two ended it.
  std::string receiveAll(bool* closed = nullptr);
  // What arrives next, at least a byte; empty once the peer has closed or
  // the read time-out has passed.
  std::string receiveSome();
  // True when the peer closed the connection within the read time-out.
  bool closedByPeer();
  // Shuts the sending side, as a client that has sent its whole request
  // may: the peer reads the end, and the reply can still come.
  void shutdownSending();
  // Drops the connection at once with a reset, as a client that crashes
  // does; nothing works on it afterwards.
  void abort();
  // The socket, for a client that layers a protocol of its own on it.
  int descriptor() const { return fd_; }

 private:
  int fd_;
};

// True when a connection to `ipv4`:`port` is accepted, false when it is
// refused. `ipv4` is a dotted address of the loopback net 127.0.0.0/8.
bool connects(const std::string& ipv4, int port);

// Sends `request` on a new connection, from `fromIpv4` when given, and
// returns all that comes back before the service closes it.
std::string roundTrip(int port, const std::string& request,
                      const std::string& fromIpv4 = "");

// The loopback address of the `index`th of several clients that must come
// from different addresses: 127.0.0.2 for 0, 127.0.0.3 for 1, and so on.
std::string clientAddress(int index);

// An HTTP/1.1 POST of `body` to "/" with Content-Type text/xml.
std::string httpPost(const std::string& body,
                     const std::string& extraHeaders = "");

// A SOAP 1.1 request for ns:print with `ticket` and `printer` as they are,
// and a SOAP Header holding `soapHeader` when that is not empty.
std::string printEnvelope(const std::string& ticket, int printer,
                          const std::string& soapHeader = "");

// The text of the first <result> element of a reply, entities left as they
// stand; "<no result>" when there is none.
std::string resultOf(const std::string& reply);

}  // namespace testing_support

#endif  // TESTS_SUPPORT_LOOPBACK_H_

// A TLS client on the loopback interface, for tests that choose the protocol
// version that it offers (curl and the browsers no longer go as low as
// TLS 1.0) and for the benchmark's load over TLS.
#ifndef TESTS_SUPPORT_TLS_CLIENT_H_
#define TESTS_SUPPORT_TLS_CLIENT_H_

#include <memory>
#include <string>

struct ssl_ctx_st;
struct ssl_session_st;

namespace testing_support {

struct TlsExchange {
  bool handshakeDone = false;
  bool resumed = false;  // the handshake resumed the session offered
  std::string reply;     // all that came back before the service closed
  // The key exchange's group as OpenSSL names it ("X25519", "secp384r1");
  // after a resumed TLS 1.2 handshake, which makes none, that of the full
  // handshake that made the session.
  std::string group;
};

// What a client keeps of its last connection to offer to resume on its
// next one; empty at first. One client thread's own.
class TlsSession final {
 public:
  TlsSession() = default;
  ~TlsSession();
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

 private:
  friend class TlsClient;
  ssl_session_st* session_ = nullptr;
};

class TlsClient final {
 public:
  // Trusts only the CA certificate `authority` and offers only `version`
  // (such as TLS1_1_VERSION), or every version it knows when 0. `groups`
  // lists the key exchange groups that it supports, in OpenSSL's form
  // ("P-384:X25519"), the first its key share's; empty: the system's
  // configuration chooses.
  explicit TlsClient(const std::string& authority, int version = 0,
                     const std::string& groups = "");
  ~TlsClient();
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  // Connects to 127.0.0.1:`port` and shakes hands with "localhost", then
  // sends `request` and reads until the service closes the connection.
  // Reads wait at most `timeoutSeconds`. With `session` it offers the
  // session kept there and keeps this connection's. One thread's at a
  // time: OpenSSL fills in parts of the trusted certificate on first use,
  // with no lock. Throws when it cannot connect.
  TlsExchange roundTrip(int port, const std::string& request,
                        int timeoutSeconds = 30,
                        TlsSession* session = nullptr) const;

 private:
  ssl_ctx_st* context_;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_TLS_CLIENT_H_

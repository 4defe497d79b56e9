// A TLS client on the loopback interface, for tests that choose the protocol
// version that it offers, which curl and the browsers no longer let go as
// low as TLS 1.0.
#ifndef TESTS_SUPPORT_TLS_CLIENT_H_
#define TESTS_SUPPORT_TLS_CLIENT_H_

#include <string>

namespace testing_support {

struct TlsExchange {
  bool handshakeDone = false;
  std::string reply;  // all that came back before the service closed
};

// Connects to 127.0.0.1:`port`, shakes hands offering only `version` (such
// as TLS1_1_VERSION) and trusting only the CA certificate `authority`, then
// sends `request` and reads until the service closes the connection.
TlsExchange tlsRoundTrip(int port, int version, const std::string& authority,
                         const std::string& request);

}  // namespace testing_support

#endif  // TESTS_SUPPORT_TLS_CLIENT_H_

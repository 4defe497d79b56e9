#include "tests/support/tls_client.h"

#include <openssl/ssl.h>

#include <memory>

#include "tests/support/loopback.h"

namespace testing_support {

TlsExchange tlsRoundTrip(int port, int version, const std::string& authority,
                         const std::string& request) {
  std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context(
      SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  // Security level 0 lets the client offer the old versions at all; whether
  // the service takes them is what the tests ask.
  SSL_CTX_set_security_level(context.get(), 0);
  SSL_CTX_set_min_proto_version(context.get(), version);
  SSL_CTX_set_max_proto_version(context.get(), version);
  SSL_CTX_load_verify_locations(context.get(), authority.c_str(), nullptr);
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);

  Connection connection(port);
  std::unique_ptr<SSL, void (*)(SSL*)> tls(SSL_new(context.get()), SSL_free);
  SSL_set_fd(tls.get(), connection.descriptor());
  SSL_set_tlsext_host_name(tls.get(), "localhost");
  SSL_set1_host(tls.get(), "localhost");
  TlsExchange exchange;
  exchange.handshakeDone = SSL_connect(tls.get()) == 1;
  if (!exchange.handshakeDone) return exchange;
  SSL_write(tls.get(), request.data(), static_cast<int>(request.size()));
  char buffer[4096];
  for (int count; (count = SSL_read(tls.get(), buffer, sizeof buffer)) > 0;) {
    exchange.reply.append(buffer, count);
  }
  return exchange;
}

}  // namespace testing_support

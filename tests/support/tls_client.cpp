#include "tests/support/tls_client.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <stdexcept>

#include "tests/support/loopback.h"

namespace testing_support {

TlsSession::~TlsSession() { SSL_SESSION_free(session_); }

TlsClient::TlsClient(const std::string& authority, int version,
                     const std::string& groups)
    : context_(SSL_CTX_new(TLS_client_method())) {
  if (!groups.empty() &&
      SSL_CTX_set1_groups_list(context_, groups.c_str()) != 1) {
    SSL_CTX_free(context_);
    throw std::invalid_argument("OpenSSL knows no groups " + groups);
  }
  // Security level 0 lets the client offer the old versions at all; whether
  // the service takes them is what the tests ask.
  SSL_CTX_set_security_level(context_, 0);
  SSL_CTX_set_min_proto_version(context_, version);
  SSL_CTX_set_max_proto_version(context_, version);
  SSL_CTX_load_verify_locations(context_, authority.c_str(), nullptr);
  SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
}

TlsClient::~TlsClient() { SSL_CTX_free(context_); }

TlsExchange TlsClient::roundTrip(int port, const std::string& request,
                                 int timeoutSeconds,
                                 TlsSession* session) const {
  Connection connection(port, timeoutSeconds);
  // As browsers and curl do: otherwise the request, written right after a
  // resumed TLS 1.2 handshake's Finished, waits for the service's delayed
  // acknowledgement of it, some 40 ms.
  int noDelay = 1;
  setsockopt(connection.descriptor(), IPPROTO_TCP, TCP_NODELAY, &noDelay,
             sizeof noDelay);
  std::unique_ptr<SSL, void (*)(SSL*)> tls(SSL_new(context_), SSL_free);
  SSL_set_fd(tls.get(), connection.descriptor());
  SSL_set_tlsext_host_name(tls.get(), "localhost");
  SSL_set1_host(tls.get(), "localhost");
  if (session != nullptr && session->session_ != nullptr) {
    SSL_set_session(tls.get(), session->session_);
  }
  TlsExchange exchange;
  exchange.handshakeDone = SSL_connect(tls.get()) == 1;
  if (!exchange.handshakeDone) return exchange;
  SSL_write(tls.get(), request.data(), static_cast<int>(request.size()));
  char buffer[4096];
  for (int count; (count = SSL_read(tls.get(), buffer, sizeof buffer)) > 0;) {
    exchange.reply.append(buffer, count);
  }
  exchange.resumed = SSL_session_reused(tls.get()) == 1;
  int group = SSL_get_negotiated_group(tls.get());
  if (group != NID_undef) exchange.group = OBJ_nid2sn(group);
  // Taken after the reply, the session holds the tickets of TLS 1.3 too,
  // which come after the handshake. Like many clients this one closes
  // without a close_notify, and OpenSSL then marks the connection's session
  // as not to be resumed; a copy of it is kept instead.
  if (session != nullptr) {
    SSL_SESSION_free(session->session_);
    session->session_ = SSL_SESSION_dup(SSL_get_session(tls.get()));
  }
  return exchange;
}

}  // namespace testing_support

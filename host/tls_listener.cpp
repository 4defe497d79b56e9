#include "host/tls_listener.h"

// The engine's header comes before OpenSSL's: on mingw the Windows headers
// that it includes first keep wincrypt.h's macros from breaking x509v3.h.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <string>

#include "config/xml_reader.h"
#include "soapH.h"

namespace host {
namespace {

// TLS 1.2 and 1.3 only; no client certificates, so no certificate
// authorities either, not even the system's.
constexpr unsigned short kTlsFlags = SOAP_SSL_NO_AUTHENTICATION |
                                     SOAP_SSL_NO_DEFAULT_CA_PATH |
                                     SOAP_TLSv1_2 | SOAP_TLSv1_3;

// A client that connects again resumes its session, while it lasts, instead
// of a full handshake: every print is a connection of its own, and each
// would otherwise pay for signing with the server's key. A session travels
// to its client as a ticket, sealed with a key that OpenSSL draws when the
// listener's context is made; clients of TLS 1.2 that take no tickets
// resume from the session cache, which naming a session context turns on
// and every connection's context shares.
constexpr char kSessionContext[] = "Varnolt";
constexpr long kSessionSeconds = 2 * 60 * 60;
// A shop has a few devices that print; the bound keeps a flood of
// handshakes from growing the process. The oldest sessions go first.
constexpr long kCachedSessions = 1024;

// OpenSSL's reasons for the failure just seen, oldest first; empties its
// error queue.
std::string openSslReasons() {
  std::string reasons;
  for (unsigned long code; (code = ERR_get_error()) != 0;) {
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    if (!reasons.empty()) reasons += "; ";
    reasons += text;
  }
  return reasons.empty() ? "no reason given" : reasons;
}

// The loader's form of a file that cannot be loaded: what, the location
// tag, then the description and the file.
[[noreturn]] void failLoading(const std::string& what, const std::string& file,
                              int line, const std::string& description) {
  config::failReading("Couldn't load " + what, __FILE__, line,
                      "\nDescription: " + description + "\nFile: " + file);
}

// An encrypted key would make OpenSSL ask for its pass phrase on the
// terminal, holding up the start-up; without a phrase its load fails.
int noPassPhrase(char*, int, int, void*) { return 0; }

}  // namespace

void enableTls(soap* listener, const config::TlsSettings& tls) {
  if (soap_ssl_server_context(listener, kTlsFlags, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr,
                              kSessionContext) != SOAP_OK) {
    const char* fault = *soap_faultstring(listener);
    config::failReading("Couldn't set up TLS", __FILE__, __LINE__,
                        std::string("\nDescription: ") +
                            (fault != nullptr ? fault : "") + "; " +
                            openSslReasons());
  }
  SSL_CTX* context = listener->ctx;
  SSL_CTX_set_timeout(context, kSessionSeconds);
  SSL_CTX_sess_set_cache_size(context, kCachedSessions);
  // The engine turns tickets off.
  SSL_CTX_clear_options(context, SSL_OP_NO_TICKET);
  SSL_CTX_set_default_passwd_cb(context, noPassPhrase);
  const std::string& certificate = *tls.certificateFile;
  const std::string& key = *tls.keyFile;
  if (SSL_CTX_use_certificate_chain_file(context, certificate.c_str()) != 1) {
    failLoading("the server certificate", certificate, __LINE__,
                openSslReasons());
  }
  if (SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) !=
      1) {
    failLoading("the server key", key, __LINE__, openSslReasons());
  }
  // A key of another type than the certificate's (EC for an RSA
  // certificate) passes the load above and would fail every handshake
  // later, with "no shared cipher".
  if (SSL_CTX_check_private_key(context) != 1) {
    failLoading("the server key", key, __LINE__,
                "it does not belong to the certificate " + certificate + " (" +
                    openSslReasons() + ")");
  }
}

}  // namespace host

#include "host/tls_listener.h"

// The engine's header comes before OpenSSL's: on mingw the Windows headers
// that it includes first keep wincrypt.h's macros from breaking x509v3.h.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <iterator>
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

// The key exchanges that the listener takes, the one it prefers first. A
// client's first key share is often of a NIST curve (OpenSSL's clients
// offer what the system's configuration lists first, P-384 on some), and
// with OpenSSL 3.0 a P-384 exchange costs the service about four times the
// CPU of an X25519 one, on every handshake, resumed ones too. Set here, so
// that no system's configuration changes them; each carries its code in
// the client's list of supported groups.
struct Group {
  int nid;
  unsigned short code;
};
constexpr Group kGroups[] = {{NID_X25519, 29},     {NID_X9_62_prime256v1, 23},
                             {NID_X448, 30},       {NID_secp521r1, 25},
                             {NID_secp384r1, 24},  {NID_ffdhe2048, 256},
                             {NID_ffdhe3072, 257}, {NID_ffdhe4096, 258},
                             {NID_ffdhe6144, 259}, {NID_ffdhe8192, 260}};

// Whether the ClientHello's supported groups extension, as
// SSL_client_hello_get0_ext() gives it, lists `code`.
bool clientSupports(const unsigned char* extension, size_t length,
                    unsigned short code) {
  if (length < 2) return false;
  size_t listLength = (static_cast<size_t>(extension[0]) << 8) | extension[1];
  if (listLength > length - 2) listLength = length - 2;
  for (size_t at = 2; at + 1 < listLength + 2; at += 2) {
    if (((extension[at] << 8) | extension[at + 1]) == code) return true;
  }
  return false;
}

// OpenSSL 3.0 takes a TLS 1.3 client's first key share of any group that
// the server allows, whatever the server prefers. Before the ClientHello's
// extensions are read, this leaves the connection only the best group of
// kGroups that the client supports: a client whose key share is of another
// gets a HelloRetryRequest for that one, and a TLS 1.2 client's exchange
// is of that one too. A ClientHello without the extension keeps the
// listener's list. Runs on the connection's thread, in its handshake.
int chooseGroup(SSL* connection, int* /*alert*/, void* /*unused*/) {
  const unsigned char* extension = nullptr;
  size_t length = 0;
  if (SSL_client_hello_get0_ext(connection, TLSEXT_TYPE_supported_groups,
                                &extension, &length) != 1) {
    return SSL_CLIENT_HELLO_SUCCESS;
  }
  for (const Group& group : kGroups) {
    if (clientSupports(extension, length, group.code)) {
      SSL_set1_groups(connection, &group.nid, 1);
      break;
    }
  }
  return SSL_CLIENT_HELLO_SUCCESS;
}

// Gives `context` kGroups and the server's preference, among ciphers too.
// Returns false when OpenSSL refuses the list.
bool preferOwnGroups(SSL_CTX* context) {
  int nids[std::size(kGroups)];
  for (size_t index = 0; index < std::size(kGroups); ++index) {
    nids[index] = kGroups[index].nid;
  }
  if (SSL_CTX_set1_groups(context, nids, std::size(nids)) != 1) {
    return false;
  }
  SSL_CTX_set_options(context, SSL_OP_CIPHER_SERVER_PREFERENCE);
  SSL_CTX_set_client_hello_cb(context, chooseGroup, nullptr);
  return true;
}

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
  // The engine turns tickets off. OpenSSL sends two by default, for clients
  // that open several connections at once; one serves a client that comes
  // back for every print, and each ticket costs sealing and a record.
  SSL_CTX_clear_options(context, SSL_OP_NO_TICKET);
  SSL_CTX_set_num_tickets(context, 1);
  SSL_CTX_set_default_passwd_cb(context, noPassPhrase);
  if (!preferOwnGroups(context)) {
    config::failReading("Couldn't set up TLS", __FILE__, __LINE__,
                        "\nDescription: " + openSslReasons());
  }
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

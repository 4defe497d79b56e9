// TLS on the listener, when the configuration gives it a certificate and a
// key. The handshake of each connection runs on its connection thread
// (connection.cpp), never in the accept loop.
#ifndef HOST_TLS_LISTENER_H_
#define HOST_TLS_LISTENER_H_

#include "config/tls_settings.h"

struct soap;

namespace host {

// Makes `listener`, and every context copied from it, speak TLS 1.2 or 1.3
// with the certificate chain of `tls.certificateFile` and the private key of
// `tls.keyFile`; clients are not asked for certificates. Throws
// std::runtime_error in the configuration loader's words when a file cannot
// be read or the key does not belong to the certificate. REQUIRES:
// tls.enabled(); initialiseOpenssl() (openssl_setup.h) and soap_init() have run
// on `listener`; main thread, before the bind.
void enableTls(soap* listener, const config::TlsSettings& tls);

}  // namespace host

#endif  // HOST_TLS_LISTENER_H_

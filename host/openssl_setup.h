// What each system asks of OpenSSL before anything of it runs.
#ifndef HOST_OPENSSL_SETUP_H_
#define HOST_OPENSSL_SETUP_H_

namespace host {

// Keeps OpenSSL from reading configuration files that a user of the
// machine, not only its administrator, may be able to write; does no I/O.
// REQUIRES: main thread, before any other use of OpenSSL.
void restrictOpensslConfiguration();

}  // namespace host

#endif  // HOST_OPENSSL_SETUP_H_

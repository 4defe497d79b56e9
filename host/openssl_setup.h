// OpenSSL's set-up for the whole process, with or without TLS on the
// listener; one file per system implements it (openssl_setup_posix.cpp,
// openssl_setup_win32.cpp).
#ifndef HOST_OPENSSL_SETUP_H_
#define HOST_OPENSSL_SETUP_H_

namespace host {

// Sets OpenSSL up before anything else of it runs, the engine's own
// initialisation included. soap_init() is kept from starting OpenSSL, which
// would seed its random numbers from the system and load its configuration
// and providers: OpenSSL starts itself when enableTls() (tls_listener.h)
// makes the listener's TLS context, so that a plain listener never starts
// it. On Windows OpenSSL reads no configuration file: by default it reads
// one from a directory fixed when it was built, or the one that
// OPENSSL_CONF names, and any user of a till may be able to create either.
// REQUIRES: main thread, before any soap_init().
void initialiseOpenssl();

}  // namespace host

#endif  // HOST_OPENSSL_SETUP_H_

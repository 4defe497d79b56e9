// OpenSSL's set-up for the whole process, with or without TLS on the
// listener; one file per system implements it (openssl_setup_posix.cpp,
// openssl_setup_win32.cpp).
#ifndef HOST_OPENSSL_SETUP_H_
#define HOST_OPENSSL_SETUP_H_

namespace host {

// Sets OpenSSL up before anything else of it runs, the engine's own
// initialisation included (soap_init() seeds OpenSSL's random numbers). On
// Windows OpenSSL then reads no configuration file: by default it reads one
// from a directory fixed when it was built, or the one that OPENSSL_CONF
// names, and any user of a till may be able to create either.
// REQUIRES: main thread, before any soap_init().
void initialiseOpenssl();

}  // namespace host

#endif  // HOST_OPENSSL_SETUP_H_

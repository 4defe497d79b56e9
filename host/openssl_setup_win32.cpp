// A till's users may be able to create the configuration file that OpenSSL
// reads by default (in a directory fixed when it was built) or the one that
// OPENSSL_CONF names, so the service reads none.
#include <openssl/crypto.h>

#include "host/openssl_setup.h"
#include "soapH.h"

namespace host {

void initialiseOpenssl() {
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  soap_ssl_noinit();
}

}  // namespace host

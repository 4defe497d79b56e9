// OpenSSL keeps the system's configuration here, which only the
// administrator can change; it reads it when it starts.
#include "host/openssl_setup.h"
#include "soapH.h"

namespace host {

void initialiseOpenssl() { soap_ssl_noinit(); }

}  // namespace host

// OpenSSL keeps the system's configuration here, which only the
// administrator can change; it initialises itself on first use.
#include "host/openssl_setup.h"

namespace host {

void initialiseOpenssl() {}

}  // namespace host

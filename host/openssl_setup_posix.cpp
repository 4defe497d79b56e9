// OpenSSL keeps the system's configuration here, which only the
// administrator can change; it reads it when it starts.
#include "host/openssl_setup.h"

namespace host {

void restrictOpensslConfiguration() {}

}  // namespace host

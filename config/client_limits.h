// What one client may take of the service: the time for its request and for
// its TLS handshake, and the caps on open connections in all and from one
// client address. Each field's default and range are its row of the
// loader's table (config_loader.cpp). Main thread only, like the loader.
#ifndef CONFIG_CLIENT_LIMITS_H_
#define CONFIG_CLIENT_LIMITS_H_

#include <cstdint>

namespace config {

struct ClientLimits {
  // Milliseconds from the accept (with TLS: from the end of the handshake)
  // within which a whole request must arrive.
  int32_t requestTimeout;
  // Milliseconds within which a TLS handshake must be complete.
  int32_t handshakeTimeout;
  int32_t maxConnections;
  int32_t maxConnectionsPerAddress;
};

}  // namespace config

#endif  // CONFIG_CLIENT_LIMITS_H_

// What one client may take of the service: the time for its request and for
// its TLS handshake, and the caps on open connections in all and from one
// client address. Each has a default that leaves a busy till untouched.
// Main thread only, like the loader.
#ifndef CONFIG_CLIENT_LIMITS_H_
#define CONFIG_CLIENT_LIMITS_H_

#include <cstdint>
#include <string>

namespace config {

struct ClientLimits {
  // Milliseconds from the accept (with TLS: from the end of the handshake)
  // within which a whole request must arrive.
  int32_t requestTimeout = 10000;
  // Milliseconds within which a TLS handshake must be complete.
  int32_t handshakeTimeout = 10000;
  int32_t maxConnections = 1024;
  int32_t maxConnectionsPerAddress = 256;
};

// The longest time either time-out may be: ten minutes.
constexpr int32_t kLongestClientTimeout = 600000;
// The most either cap may be.
constexpr int32_t kMostConnections = 1000000;

// Reads `text`, the value of the setting `settingName`, as a whole number
// (toInteger()) from `least` to `most`. Throws std::runtime_error naming the
// setting and the range for a number outside it.
int32_t toLimit(const std::string& text, const char* settingName, int32_t least,
                int32_t most);

}  // namespace config

#endif  // CONFIG_CLIENT_LIMITS_H_

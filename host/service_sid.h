// The security identifier of a Windows service's own account (NT
// SERVICE\NAME), which the system derives from the service's name alone, so
// that it is known before the service is installed and on any machine.
// Pure function; any thread.
#ifndef HOST_SERVICE_SID_H_
#define HOST_SERVICE_SID_H_

#include <string>

namespace host {

// "S-1-5-80-" and the five 32-bit little-endian words of the SHA-1 digest
// of `serviceName` in upper case, as UTF-16LE, in decimal: what `sc showsid`
// shows. REQUIRES: `serviceName` is ASCII. Throws std::runtime_error when
// OpenSSL cannot make the digest.
std::string serviceSid(const std::string& serviceName);

}  // namespace host

#endif  // HOST_SERVICE_SID_H_

#include "host/start_line.h"

#include "platform/error.h"

namespace host {
namespace {

// HOST:PORT, an IPv6 host in brackets.
std::string addressText(const std::string& host, int port) {
  bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

std::string startLine(const std::string& host, int port, bool tls,
                      const origin::OriginList* allowedOrigins) {
  std::string line = "Listening on " + addressText(host, port) +
                     (tls ? " (HTTPS)" : " (HTTP)") + ", allowed origins: ";
  if (allowedOrigins == nullptr) return line + "any";
  if (allowedOrigins->origins().empty()) return line + "none";
  std::string separator;
  for (const origin::WebOrigin& allowed : allowedOrigins->origins()) {
    line += separator + origin::toText(allowed);
    separator = ", ";
  }
  return line;
}

std::string listenFailureLine(const std::string& host, int port, int error) {
  std::string reason;
  if (platform::isAddressInUse(error)) {
    reason = "the port is in use by another program";
  } else {
    reason = platform::errorDescription(error);
    if (reason.empty()) reason = "error " + std::to_string(error);
  }
  return "Unable to listen on " + addressText(host, port) + ": " + reason;
}

}  // namespace host

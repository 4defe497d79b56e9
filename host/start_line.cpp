#include "host/start_line.h"

namespace host {

std::string startLine(const std::string& host, int port, bool tls,
                      const origin::OriginList* allowedOrigins) {
  bool ipv6 = host.find(':') != std::string::npos;
  std::string line = "Listening on " + (ipv6 ? "[" + host + "]" : host) + ":" +
                     std::to_string(port) + (tls ? " (HTTPS)" : " (HTTP)") +
                     ", allowed origins: ";
  if (allowedOrigins == nullptr) return line + "any";
  if (allowedOrigins->origins().empty()) return line + "none";
  std::string separator;
  for (const origin::WebOrigin& allowed : allowedOrigins->origins()) {
    line += separator + origin::toText(allowed);
    separator = ", ";
  }
  return line;
}

}  // namespace host

// The line the service writes once it listens, telling how it is exposed:
// the address and port it is bound to, HTTP or HTTPS, and which web pages
// may print. Pure function: any thread.
#ifndef HOST_START_LINE_H_
#define HOST_START_LINE_H_

#include <string>

#include "origin/web_origin.h"

namespace host {

// "Listening on HOST:PORT (HTTP), allowed origins: any", an IPv6 host in
// brackets, "HTTPS" with `tls`. `allowedOrigins` is null when every page may
// print; its origins are then listed, separated by ", ", or "none" for an
// empty list, which refuses every page.
std::string startLine(const std::string& host, int port, bool tls,
                      const origin::OriginList* allowedOrigins);

}  // namespace host

#endif  // HOST_START_LINE_H_

// The line the service writes once it listens, telling how it is exposed:
// the address and port it is bound to, HTTP or HTTPS, and which web pages
// may print; and the line it writes when it cannot listen. Any thread.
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

// "Unable to listen on HOST:PORT: " and why: "the port is in use by another
// program" when `error`, the bind's system error number, says so, the
// system's text for it otherwise ("error N" when it has none). An IPv6 host
// in brackets.
std::string listenFailureLine(const std::string& host, int port, int error);

}  // namespace host

#endif  // HOST_START_LINE_H_

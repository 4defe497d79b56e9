// The time a client has for its request: from the moment its connection is
// ready to carry it (the accept, or the end of the TLS handshake) the whole
// head and body must arrive within the request time, however its bytes are
// paced; otherwise the connection is closed without a reply and TEST.log
// says so. Only receiving is timed: a print call's wait for its driver and
// the reply's sending come after the request and are not cut. A TLS
// handshake has a time of its own. A context's state is used by the thread
// that owns it.
#ifndef SOAP_REQUEST_DEADLINE_H_
#define SOAP_REQUEST_DEADLINE_H_

#include <chrono>

struct soap;

namespace config {
struct ClientLimits;
}  // namespace config

namespace soapbinding {

// Wraps the receiving function that `listener` has (configureListener()
// installs this hook first, so that it wraps the engine's socket receive)
// so that it keeps to the request's time of `limits` once
// startRequestClock() has run on a context; a TLS handshake is given the
// handshake's time of `limits`. Returns false when the hook's state cannot
// be attached (no memory). REQUIRES: soap_init() has run on `listener`;
// main thread, before the first accept.
bool installRequestDeadline(soap* listener, const config::ClientLimits& limits);

// Starts the request's time on `context` from `start`, the accept or the end
// of the TLS handshake. On a TLS connection it also bounds the waits between
// the parts of one TLS record. REQUIRES: installRequestDeadline() ran on the
// listener that `context` comes from; on a TLS connection, its handshake is
// complete.
void startRequestClock(soap* context,
                       std::chrono::steady_clock::time_point start);

// The time a TLS handshake of `context` may take.
std::chrono::milliseconds handshakeTime(soap* context);

}  // namespace soapbinding

#endif  // SOAP_REQUEST_DEADLINE_H_

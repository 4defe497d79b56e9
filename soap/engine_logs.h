// The engine's diagnostic logs in the current directory: RECV.log and
// SENT.log hold every byte received and sent on a connection, as it went
// over the wire (or, when receipts must not be stored, the HTTP heads and
// the bodies' sizes); TEST.log holds a trace of the hooks' steps, one line
// each. The process keeps one handle per log, opened on first use and shared
// by every connection; each record (the bytes of one receive or send, one
// trace line) is written and flushed whole before another connection's, so
// records of concurrent connections follow each other at the end of the
// files but never mix. Each log is rotated by size (rotating_file.h), between
// records. Thread-safe.
#ifndef SOAP_ENGINE_LOGS_H_
#define SOAP_ENGINE_LOGS_H_

#include "stdsoap2.h"

namespace config {
struct LogSettings;
}  // namespace config

namespace soapbinding {

// Applies the configured size limit and number of files kept, and whether
// `listener` and every context copied from it from then on log bodies.
// REQUIRES: configureListener() has run on `listener`; main thread, before
// the first copy of `listener`.
void configureEngineLogs(soap* listener, const config::LogSettings& settings);

// Wraps the receiving and sending functions that `listener` has so that
// they log what they move. Returns false when the hook's state cannot be
// attached (no memory); the context then logs nothing. REQUIRES: soap_init()
// has run on `listener`; main thread, before the first accept.
bool installEngineLogs(soap* listener);

// Appends one line to TEST.log, printf-style, prefixed with the context's
// socket number; the line end is added. A log that cannot be opened or
// written is skipped: logging never fails a request. REQUIRES: the thread
// that owns `context`.
void trace(soap* context, const char* format, ...);

// The same for a connection whose context has already closed its socket,
// named by the number `socket` had. Thread-safe.
void traceSocket(SOAP_SOCKET socket, const char* format, ...);

}  // namespace soapbinding

#endif  // SOAP_ENGINE_LOGS_H_

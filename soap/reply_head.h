// The head of every reply the engine writes: an "HTTP/1.1" status line with
// the RFC 2616 reason phrase, the service's own "Server" text, the engine's
// Content-Type and Content-Length, the CORS headers (cross_origin.h), and
// "Connection". Headers the engine would add on its own (its CORS answer,
// X-Frame-Options) are left out.
#ifndef SOAP_REPLY_HEAD_H_
#define SOAP_REPLY_HEAD_H_

struct soap;

namespace soapbinding {

// Wraps the header writer that `listener` has with one that writes the head
// above. Returns false when the hook's state cannot be attached (no memory).
// REQUIRES: soap_init() has run on `listener`; main thread, before the
// first accept.
bool installReplyHead(soap* listener);

// The RFC 2616 reason phrase of an HTTP status code; "" for a code that
// has none. Any thread.
const char* reasonPhrase(int code);

}  // namespace soapbinding

#endif  // SOAP_REPLY_HEAD_H_

// Reading the request head: the limit on the request line, the end of the
// body where its Content-Length says, and the handling of every method other
// than POST. GET, PUT, DELETE, PATCH and words the
// engine does not know fail with 405 (GET with the engine's own GET code);
// OPTIONS and HEAD get the empty 200 reply that a browser's pre-flight
// request needs; a request line of 1024 characters or more fails with 414.
#ifndef SOAP_REQUEST_HEAD_H_
#define SOAP_REQUEST_HEAD_H_

struct soap;

namespace soapbinding {

// Installs the request-head hooks on `listener`: the head's parsers and the
// body's limit wrap the parsing and receiving functions that `listener` has,
// and the methods' handlers replace the engine's. Returns false when the
// hooks' state cannot be attached (no memory). REQUIRES: soap_init() has run on
// `listener`; main thread, before the first accept.
bool installRequestHead(soap* listener);

// Whether the request line that `context` read last names HTTP/1.0, whose
// client may be sent no interim reply. REQUIRES: the thread that serves
// `context`, once its head has been read.
bool isHttp10Request(soap* context);

}  // namespace soapbinding

#endif  // SOAP_REQUEST_HEAD_H_

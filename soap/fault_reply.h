// Fault replies: their SOAP version, fault code and fault text. A failure
// that comes before the request's Envelope was read, or a request of plain
// XML, has no SOAP version: its fault is a bare SOAP-ENV:Fault without
// Envelope or Body. A request refused for its origin gets a whole SOAP 1.1
// fault all the same. A failure named by an HTTP status code reads
// "HTTP Error: <code> <reason phrase>".
#ifndef SOAP_FAULT_REPLY_H_
#define SOAP_FAULT_REPLY_H_

struct soap;

namespace soapbinding {

// Installs the fault hooks on `listener`: the connection check wraps the
// one that `listener` has, the fault-text and Header hooks replace the
// engine's. Returns false when the hooks' state cannot be attached (no
// memory). REQUIRES: soap_init() has run on `listener`; main thread, before
// the first accept.
bool installFaultReplies(soap* listener);

// Forgets the SOAP version and the pending fault of the previous request.
// REQUIRES: installFaultReplies() ran on the listener that `context` comes
// from; called as a request's head is about to be read.
void forgetRequestFault(soap* context);

}  // namespace soapbinding

#endif  // SOAP_FAULT_REPLY_H_

// Whether the client of a print call is still there to take its reply. A
// client that reset its connection has gone, and so has one that closed it;
// one that only shut its sending side after its request (a half-close,
// which some HTTP/1.0 clients and scripts do) is still there. The two look
// alike until something is sent, so a half-closed client of an HTTP/1.1
// request is sent the interim reply "HTTP/1.1 100 Continue", which every
// HTTP/1.1 client takes before the reply, and which a closed connection
// answers with a reset. An HTTP/1.0 client may be sent no interim reply: a
// half-closed one counts as there. Used by the thread that owns the
// context.
#ifndef SOAP_CALLER_PRESENCE_H_
#define SOAP_CALLER_PRESENCE_H_

struct soap;

namespace soapbinding {

class CallerPresence final {
 public:
  // For the request that `context` serves; `context` outlives the object.
  explicit CallerPresence(soap* context) : context_(context) {}

  // True once the client has gone, as a look at its connection now tells;
  // the first look that finds it half-closed sends the interim reply, and
  // a failure to send it counts as gone.
  bool gone();

 private:
  soap* context_;
  bool interimSent_ = false;
};

}  // namespace soapbinding

#endif  // SOAP_CALLER_PRESENCE_H_

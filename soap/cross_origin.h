// Which web pages may call the service, and the CORS headers of every reply.
// By default pages of any origin may: every reply carries
// "Access-Control-Allow-Origin: *" with the allowed methods and headers.
// Restricted to a list of origins, a request whose Origin header names any
// other origin is refused with 403 before the rest of it is read, with a
// whole SOAP fault; the refusal names the refused origin in
// "Access-Control-Allow-Origin", so that its page can read it, except in
// the reply to a pre-flight. Replies to an allowed origin name that origin
// instead of "*", and every reply carries "Vary: Origin". Requests without
// an Origin header (clients other than browsers) are served as before.
#ifndef SOAP_CROSS_ORIGIN_H_
#define SOAP_CROSS_ORIGIN_H_

struct soap;

namespace origin {
class OriginList;
}  // namespace origin

namespace soapbinding {

// Attaches the state in which `listener` and every context copied from it
// judge their requests' origins. Returns false when the engine has no
// memory for it. REQUIRES: soap_init() has run on `listener`; main thread,
// before the first accept.
bool attachOriginState(soap* listener);

// Lets only pages of the origins in `allowed` call the service. REQUIRES:
// attachOriginState() ran on `listener` (configureListener() does);
// `allowed` outlives every context; main thread, before the first accept.
void restrictToOrigins(soap* listener, const origin::OriginList& allowed);

// Forgets the Origin of the previous request. Called as a request's head is
// about to be read.
void forgetRequestOrigin(soap* context);

// Judges `value`, the value of an Origin header of the current request.
// Returns SOAP_OK when the request may go on, or 403 when its origin is
// refused; a refusal also writes a console line. Called for each Origin
// header, before the engine sees it.
int judgeRequestOrigin(soap* context, const char* value);

// Writes the CORS headers of the current request's reply, and "Vary" when
// the origins are restricted, through `post`, the engine's header writer.
// Returns the first error of `post`, else SOAP_OK.
int postCorsHeaders(soap* context,
                    int (*post)(soap*, const char*, const char*));

// Whether the current request was refused for its Origin header.
bool originRefused(soap* context);

// Sets the fault text of a refused origin, unless a text is set already or
// the failure is another one. Called by the fault filler.
void originFaultText(soap* context, const char** text);

}  // namespace soapbinding

#endif  // SOAP_CROSS_ORIGIN_H_

// The idempotency key of a print request: an "Idempotency-Key" HTTP header,
// whose value is a string of the IETF draft for that header (printable
// ASCII, in double quotes, a quote or backslash in it escaped by a
// backslash), or an IdempotencyKey element of the service's namespace in
// the request's SOAP Header, which the pages that avoid a pre-flight
// request send. A key is 1 to 255 printable ASCII characters. Used by the
// thread that owns the context.
#ifndef SOAP_IDEMPOTENCY_KEY_H_
#define SOAP_IDEMPOTENCY_KEY_H_

#include <cstddef>
#include <string>

struct soap;

namespace soapbinding {

constexpr std::size_t kMaxKeyLength = 255;

struct RequestKey {
  enum class Kind { kNone, kKey, kMalformed };
  Kind kind = Kind::kNone;
  // The key, or for a malformed one why it is refused.
  std::string text;
};

// The key of the "Idempotency-Key" header `value`, as the engine gives it:
// one pair of surrounding quotes already removed (a client that sends no
// quotes is read alike).
RequestKey keyFromHeader(const std::string& value);

// The key of the SOAP Header element's text `text`; the white space that
// XML allows around it is no part of it.
RequestKey keyFromElement(const std::string& text);

// Attaches the state in which `listener` and every context copied from it
// keep their requests' "Idempotency-Key" headers. Returns false when the
// engine has no memory for it. REQUIRES: soap_init() has run on `listener`;
// main thread, before the first accept.
bool attachKeyState(soap* listener);

// Notes the "Idempotency-Key" header `value` of the current request. Called
// for each such header.
void noteKeyHeader(soap* context, const char* value);

// Notes an element `tag` that the binding skips, as a second IdempotencyKey
// element of the SOAP Header is. Called for each such element.
void noteUnreadElement(soap* context, const char* tag);

// Forgets the key of the previous request. Called as a request's head is
// about to be read.
void forgetRequestKey(soap* context);

// The key of the current request from its header and `element`, the text of
// its SOAP Header element or null. Both given must name the same key, and
// each must come once.
RequestKey requestKey(soap* context, const char* element);

}  // namespace soapbinding

#endif  // SOAP_IDEMPOTENCY_KEY_H_

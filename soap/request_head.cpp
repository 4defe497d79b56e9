#include "soap/request_head.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "soap/context_state.h"
#include "soap/cross_origin.h"
#include "soap/engine_logs.h"
#include "soap/idempotency_key.h"
#include "stdsoap2.h"

namespace soapbinding {
namespace {

constexpr size_t kMaxRequestLine = 1023;
constexpr int kStatusOk = 200;
constexpr int kMethodNotAllowed = 405;
constexpr int kUriTooLarge = 414;
constexpr size_t kUnbounded = std::numeric_limits<size_t>::max();

struct HeadState {
  static constexpr char kPluginId[] = "Varnolt-request-head";
  // The functions that these hooks wrap; set on the listener and copied.
  decltype(soap::fparse) nextParse = nullptr;
  decltype(soap::fparsehdr) nextParseHeader = nullptr;
  decltype(soap::frecv) nextReceive = nullptr;
  // Body bytes that the request's Content-Length still announces, or
  // kUnbounded while the head is read and for bodies without a length.
  size_t bodyUnread = kUnbounded;
  // Whether the current request's line names HTTP/1.0, whose client may
  // be sent no interim reply.
  bool http10Request = false;

  HeadState copied() const {
    HeadState copy;
    copy.nextParse = nextParse;
    copy.nextParseHeader = nextParseHeader;
    copy.nextReceive = nextReceive;
    return copy;
  }
};

// The engine keeps the request line in msgbuf, which holds up to 2047
// characters; a line between our limit and that size gets past the engine.
bool requestLineTooLong(soap* context) {
  return std::strlen(context->msgbuf) > kMaxRequestLine;
}

bool isCredential(const char* name) {
  return soap_tag_cmp(name, "Authorization") == 0 ||
         soap_tag_cmp(name, "Proxy-Authorization") == 0;
}

// The head has been read, and the engine's buffer may already hold more
// than the announced body when the bytes after it came in the same read.
// Those are dropped from the buffer and the rest of the body is counted, so
// that the body ends where Content-Length says however TCP split the bytes.
void limitBodyToLength(soap* context, HeadState& state) {
  size_t buffered = context->buflen - context->bufidx;
  if (buffered > context->length) {
    context->buflen = context->bufidx + static_cast<size_t>(context->length);
    state.bodyUnread = 0;
  } else {
    state.bodyUnread = context->length - buffered;
  }
}

int parseHead(soap* context) {
  HeadState& state = stateOf<HeadState>(context);
  state.bodyUnread = kUnbounded;
  trace(context, "Reading the HTTP request head");
  int error = state.nextParse(context);
  // The engine keeps the request line in msgbuf until its head is read.
  state.http10Request = std::strstr(context->msgbuf, " HTTP/1.0") != nullptr;
  // A server keeps the request's method in `status`, the field in which a
  // client keeps the HTTP status of a reply. When the root element is no
  // Envelope the engine reads the message as plain XML only while that field
  // holds no failed status, and it takes POST's method code for one.
  // Clearing it lets a bare "ns:print" request be served.
  if (error == SOAP_OK && context->status == SOAP_POST) context->status = 0;
  if (error == SOAP_OK && context->length > 0 &&
      (context->imode & SOAP_IO) != SOAP_IO_CHUNK) {
    limitBodyToLength(context, state);
  }
  // A request without headers reaches no other hook before the engine is
  // done with its line, so the limit is checked here too. The end of the
  // input stays what it is: no reply follows it.
  if (error != SOAP_EOF && error < SOAP_STOP && requestLineTooLong(context)) {
    error = kUriTooLarge;
  }
  trace(context, "HTTP request head read, code %d", error);
  return error;
}

// The engine's parser reads on past the body that Content-Length announced,
// so a body whose XML is cut short would hold the connection, and the client
// waiting for an answer, until the receive time-out. Reading stops at the
// announced end instead: XML cut short is the end of the input at once.
size_t receiveWithinBody(soap* context, char* buffer, size_t length) {
  HeadState& state = stateOf<HeadState>(context);
  if (state.bodyUnread == kUnbounded) {
    return state.nextReceive(context, buffer, length);
  }
  size_t count = state.bodyUnread == 0
                     ? 0
                     : state.nextReceive(context, buffer,
                                         std::min(length, state.bodyUnread));
  state.bodyUnread -= count;
  return count;
}

// Called for every header, after the request line has been read and before
// the method's handling starts. A refused origin ends the request here,
// before its other headers and its body are read.
int parseHeader(soap* context, const char* name, const char* value) {
  if (requestLineTooLong(context)) return kUriTooLarge;
  trace(context, "HTTP header: %s: %s", name,
        isCredential(name) ? "(not logged)" : value);
  if (soap_tag_cmp(name, "Origin") == 0) {
    if (int refused = judgeRequestOrigin(context, value)) return refused;
  }
  if (soap_tag_cmp(name, "Idempotency-Key") == 0) noteKeyHeader(context, value);
  return stateOf<HeadState>(context).nextParseHeader(context, name, value);
}

int refuse(soap* context, const char* method, int error) {
  trace(context, "HTTP %s request", method);
  return requestLineTooLong(context) ? kUriTooLarge : error;
}

int getRequest(soap* context) {
  return refuse(context, "GET", SOAP_GET_METHOD);
}
int putRequest(soap* context) {
  return refuse(context, "PUT", kMethodNotAllowed);
}
int deleteRequest(soap* context) {
  return refuse(context, "DELETE", kMethodNotAllowed);
}
int patchRequest(soap* context) {
  return refuse(context, "PATCH", kMethodNotAllowed);
}

// The stop code tells the engine that the reply has been sent and that the
// request ends here.
int answerEmpty(soap* context, const char* method) {
  trace(context, "HTTP %s request", method);
  if (requestLineTooLong(context)) return kUriTooLarge;
  soap_send_empty_response(context, kStatusOk);
  return SOAP_STOP;
}

int optionsRequest(soap* context) { return answerEmpty(context, "OPTIONS"); }
int headRequest(soap* context) { return answerEmpty(context, "HEAD"); }

}  // namespace

bool isHttp10Request(soap* context) {
  return stateOf<HeadState>(context).http10Request;
}

bool installRequestHead(soap* listener) {
  auto* state = attachState<HeadState>(listener);
  if (state == nullptr) return false;
  state->nextParse = listener->fparse;
  state->nextParseHeader = listener->fparsehdr;
  state->nextReceive = listener->frecv;
  listener->frecv = receiveWithinBody;
  listener->fparse = parseHead;
  listener->fparsehdr = parseHeader;
  listener->fget = getRequest;
  listener->fput = putRequest;
  listener->fdel = deleteRequest;
  listener->fpatch = patchRequest;
  listener->fopt = optionsRequest;
  listener->fhead = headRequest;
  return true;
}

}  // namespace soapbinding

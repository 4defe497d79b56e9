#include "soap/reply_head.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "soap/context_state.h"
#include "soap/cross_origin.h"
#include "soap/engine_logs.h"
#include "stdsoap2.h"

namespace soapbinding {
namespace {

constexpr char kServerName[] = "IxaSoap/1.0";
constexpr char kEngineRealm[] = "Basic realm=\"gSOAP Web Service\"";
constexpr char kServiceRealm[] = "Basic realm=\"IxaSoap Web Service\"";

struct ReplyHeadState {
  static constexpr char kPluginId[] = "Varnolt-reply-head";
  // The header writer that this one wraps; set on the listener and copied.
  decltype(soap::fposthdr) nextPostHeader = nullptr;

  ReplyHeadState copied() const { return *this; }
};

struct Reason {
  int code;
  const char* phrase;
};

constexpr Reason kReasons[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Time-out"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Large"},
    {415, "Unsupported Media Type"},
    {416, "Requested range not satisfiable"},
    {417, "Expectation Failed"},
    // Not in RFC 2616: an idempotency key sent again with another request.
    {422, "Unprocessable Content"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time-out"},
    {505, "HTTP Version not supported"},
};

bool sameName(const char* name, const char* pattern) {
  return soap_tag_cmp(name, pattern) == 0;
}

// The engine writes its status line (and the interim "100 Continue" line)
// as a header without a value. It is rewritten so that the version is always
// 1.1, whatever the request said, and the phrase is the RFC's.
int postStatusLine(soap* context, const char* line) {
  auto post = stateOf<ReplyHeadState>(context).nextPostHeader;
  const char* space = std::strchr(line, ' ');
  if (std::strncmp(line, "HTTP/", 5) != 0 || space == nullptr) {
    return post(context, line, nullptr);
  }
  int code = std::atoi(space + 1);
  char statusLine[64];
  std::snprintf(statusLine, sizeof statusLine, "HTTP/1.1 %d %s", code,
                reasonPhrase(code));
  trace(context, "HTTP status line: %s", statusLine);
  return post(context, statusLine, nullptr);
}

int postHeader(soap* context, const char* name, const char* value) {
  auto post = stateOf<ReplyHeadState>(context).nextPostHeader;
  if (name == nullptr) return post(context, nullptr, nullptr);  // end of head
  if (value == nullptr) return postStatusLine(context, name);
  // The engine answers an Origin header with CORS headers of its own and
  // adds X-Frame-Options; the service's fixed set replaces them.
  if (sameName(name, "Access-Control-*") || sameName(name, "X-Frame-Options")) {
    return SOAP_OK;
  }
  if (sameName(name, "Server") || sameName(name, "User-Agent")) {
    value = kServerName;
  } else if (sameName(name, "WWW-Authenticate") &&
             std::strcmp(value, kEngineRealm) == 0) {
    value = kServiceRealm;
  } else if (sameName(name, "Connection")) {
    // "Connection" is the engine's last header, so the CORS headers go
    // right before it.
    if (int error = postCorsHeaders(context, post)) return error;
  }
  return post(context, name, value);
}

}  // namespace

bool installReplyHead(soap* listener) {
  auto* state = attachState<ReplyHeadState>(listener);
  if (state == nullptr) return false;
  state->nextPostHeader = listener->fposthdr;
  listener->fposthdr = postHeader;
  return true;
}

const char* reasonPhrase(int code) {
  for (const Reason& reason : kReasons) {
    if (reason.code == code) return reason.phrase;
  }
  return "";
}

}  // namespace soapbinding

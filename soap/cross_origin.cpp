#include "soap/cross_origin.h"

#include <cstring>
#include <string>

#include "origin/web_origin.h"
#include "platform/console_line.h"
#include "soap/context_state.h"
#include "soap/engine_logs.h"
#include "stdsoap2.h"

namespace soapbinding {
namespace {

constexpr int kForbidden = 403;
// An Origin header may be up to a header line long; what is shown of it is
// bounded so that one request cannot flood the console.
constexpr size_t kMaxShownOrigin = 200;

constexpr char kAllowOrigin[] = "Access-Control-Allow-Origin";
constexpr char kAnyOrigin[] = "*";
constexpr char kAllowMethods[] = "Access-Control-Allow-Methods";
constexpr char kMethods[] = "POST, OPTIONS";
constexpr char kAllowHeaders[] = "Access-Control-Allow-Headers";
constexpr char kHeaders[] = "Origin, X-Requested-With, Content-Type, Accept";

// How the current request's Origin header was judged. A refused pre-flight
// (OPTIONS) is told from other refused requests: only the reply to a
// request that the page made itself lets the page read its refusal.
enum class OriginVerdict { kAbsent, kAllowed, kRefused, kRefusedPreflight };

struct OriginState {
  static constexpr char kPluginId[] = "Varnolt-cross-origin";
  // The web origins whose pages may call the service, or null when pages of
  // any origin may. Set on the listener before the first copy, shared by
  // every context and never changed.
  const origin::OriginList* allowedOrigins = nullptr;
  // The current request's Origin header: its verdict and, unless it is
  // absent, its text (as shown on the console when refused).
  OriginVerdict originVerdict = OriginVerdict::kAbsent;
  std::string requestOrigin;

  OriginState copied() const {
    OriginState copy;
    copy.allowedOrigins = allowedOrigins;
    return copy;
  }
};

// The header's value as it may be shown on the console and in the fault:
// control characters, which could steer a terminal, become "?".
std::string shownOrigin(const char* value) {
  std::string shown(value);
  if (shown.size() > kMaxShownOrigin) shown.resize(kMaxShownOrigin);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

}  // namespace

bool attachOriginState(soap* listener) {
  return attachState<OriginState>(listener) != nullptr;
}

void restrictToOrigins(soap* listener, const origin::OriginList& allowed) {
  stateOf<OriginState>(listener).allowedOrigins = &allowed;
}

void forgetRequestOrigin(soap* context) {
  OriginState& state = stateOf<OriginState>(context);
  state.originVerdict = OriginVerdict::kAbsent;
  state.requestOrigin.clear();
}

int judgeRequestOrigin(soap* context, const char* value) {
  OriginState& state = stateOf<OriginState>(context);
  if (state.allowedOrigins == nullptr) return SOAP_OK;
  if (state.allowedOrigins->allows(value)) {
    // Kept whole: the parser let through only characters that a header may
    // carry back as they are.
    state.requestOrigin = value;
    state.originVerdict = OriginVerdict::kAllowed;
    return SOAP_OK;
  }
  state.requestOrigin = shownOrigin(value);
  // The engine still holds the request line while it hands over headers.
  state.originVerdict = std::strncmp(context->msgbuf, "OPTIONS ", 8) == 0
                            ? OriginVerdict::kRefusedPreflight
                            : OriginVerdict::kRefused;
  trace(context, "Origin %s not allowed, request refused",
        state.requestOrigin.c_str());
  platform::writeConsoleLine("Origin not allowed: " + state.requestOrigin +
                             ", request refused");
  return kForbidden;
}

int postCorsHeaders(soap* context,
                    int (*post)(soap*, const char*, const char*)) {
  const OriginState& state = stateOf<OriginState>(context);
  if (state.allowedOrigins == nullptr) {
    if (int error = post(context, kAllowOrigin, kAnyOrigin)) return error;
  } else if (state.originVerdict == OriginVerdict::kRefusedPreflight) {
    // A refused pre-flight allows nothing, so the browser sends no request
    // that needs one.
    return post(context, "Vary", "Origin");
  } else if (state.originVerdict == OriginVerdict::kRefused) {
    // The refused page may read its refusal, and so tell it from a service
    // that is down; nothing of the request went further than its Origin
    // header. The shown origin holds no control characters, so it cannot
    // break the header.
    if (int error = post(context, kAllowOrigin, state.requestOrigin.c_str())) {
      return error;
    }
    return post(context, "Vary", "Origin");
  } else if (state.originVerdict == OriginVerdict::kAllowed) {
    // The origin as the browser wrote it: it compares the header with its
    // own text of the origin.
    if (int error = post(context, kAllowOrigin, state.requestOrigin.c_str())) {
      return error;
    }
  }
  if (int error = post(context, kAllowMethods, kMethods)) return error;
  if (int error = post(context, kAllowHeaders, kHeaders)) return error;
  if (state.allowedOrigins != nullptr) return post(context, "Vary", "Origin");
  return SOAP_OK;
}

bool originRefused(soap* context) {
  OriginVerdict verdict = stateOf<OriginState>(context).originVerdict;
  return verdict == OriginVerdict::kRefused ||
         verdict == OriginVerdict::kRefusedPreflight;
}

void originFaultText(soap* context, const char** text) {
  if (*text != nullptr || context->error != kForbidden ||
      !originRefused(context)) {
    return;
  }
  const OriginState& state = stateOf<OriginState>(context);
  std::string message = "Origin not allowed: " + state.requestOrigin;
  *text = soap_strdup(context, message.c_str());
}

}  // namespace soapbinding

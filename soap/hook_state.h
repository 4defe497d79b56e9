// Per-context state of the service's engine hooks: the engine's own
// functions that the hooks call through and what the hooks remember of the
// request in progress. It rides on the engine's plug-in list, so every copy
// of a context gets a state of its own and the engine deletes it when the
// context ends. A state is used only by the thread that owns its context.
#ifndef SOAP_HOOK_STATE_H_
#define SOAP_HOOK_STATE_H_

#include <chrono>
#include <cstddef>
#include <limits>
#include <string>

#include "soap/head_filter.h"
#include "soap/request_deadline.h"

struct soap;

namespace origin {
class OriginList;
}  // namespace origin

namespace soapbinding {

// The engine's functions as they were before the hooks replaced them.
struct EngineFunctions {
  int (*send)(soap*, const char*, size_t) = nullptr;
  size_t (*receive)(soap*, char*, size_t) = nullptr;
  // The engine's own receiving function, which the request's time wraps.
  size_t (*receiveUntimed)(soap*, char*, size_t) = nullptr;
  // The receiving function that the body limit wraps (the logging one).
  size_t (*receiveUnbounded)(soap*, char*, size_t) = nullptr;
  int (*postHeader)(soap*, const char*, const char*) = nullptr;
  int (*parseHead)(soap*) = nullptr;
  int (*parseHeader)(soap*, const char*, const char*) = nullptr;
  int (*poll)(soap*) = nullptr;
};

// How the current request's Origin header was judged. A refused pre-flight
// (OPTIONS) is told from other refused requests: only the reply to a
// request that the page made itself lets the page read its refusal.
enum class OriginVerdict { kAbsent, kAllowed, kRefused, kRefusedPreflight };

struct HookState {
  EngineFunctions engine;
  // The web origins whose pages may call the service, or null when pages of
  // any origin may. Set on the listener before the first copy, shared by
  // every context and never changed.
  const origin::OriginList* allowedOrigins = nullptr;
  // The SOAP version of the current request (0 for plain XML) once its
  // Envelope and Header have been read; -1 before that.
  int requestVersion = -1;
  // Set once the fault of the current request has its code and text, until
  // the fault reply is written.
  bool faultPending = false;
  // Body bytes that the request's Content-Length still announces, or
  // kUnbounded while the head is read and for bodies without a length.
  size_t bodyUnread = kUnbounded;
  // The current request's Origin header: its verdict and, unless it is
  // absent, its text (as shown on the console when refused).
  OriginVerdict originVerdict = OriginVerdict::kAbsent;
  std::string requestOrigin;
  // The times a client has; set on the listener and copied.
  ClientTimes times;
  // When the request must have arrived, from the accept or the end of the
  // handshake; set on the context that serves, and not copied.
  std::chrono::steady_clock::time_point requestDeadline = kNoDeadline;
  // Set once the request ran out of its time, so that it is traced once.
  bool requestOverdue = false;
  // While a receive runs under the request's time: the context's own
  // receive time-out, which the receive's waits never exceed.
  bool receiving = false;
  int receiveTimeout = 0;
  // The current request's "Idempotency-Key" headers: how many came, and the
  // value of the last one.
  // Whether the current request's line names HTTP/1.0, whose client may
  // be sent no interim reply.
  bool http10Request = false;
  int keyHeaders = 0;
  // IdempotencyKey elements of the SOAP Header after the first, which the
  // binding does not read.
  int extraKeyElements = 0;
  std::string keyHeader;
  // What of each direction reaches RECV.log and SENT.log when bodies are
  // not logged.
  HeadFilter receivedHead;
  HeadFilter sentHead;
  static constexpr size_t kUnbounded = std::numeric_limits<size_t>::max();
  static constexpr std::chrono::steady_clock::time_point kNoDeadline =
      std::chrono::steady_clock::time_point::max();
};

// The state of `context`, attached first when it has none. Returns null only
// when the engine has no memory for it. REQUIRES: soap_init() has run on
// `context`; called on the listener before the first copy is made.
HookState* attachHookState(soap* context);

// The state of `context`. REQUIRES: attachHookState() ran on `context` or
// on the context it was copied from.
HookState& hookState(soap* context);

}  // namespace soapbinding

#endif  // SOAP_HOOK_STATE_H_

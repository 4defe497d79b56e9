#include "soap/engine_setup.h"

#include <cstdlib>

#include "platform/socket_flags.h"
#include "soap/context_state.h"
#include "soap/contract_hooks.h"
#include "soap/cross_origin.h"
#include "soap/engine_logs.h"
#include "soap/fault_reply.h"
#include "soap/idempotency_key.h"
#include "soap/reply_head.h"
#include "soap/request_deadline.h"
#include "soap/request_head.h"
#include "soapH.h"

namespace soapbinding {
namespace {

constexpr int kSocketTimeoutSeconds = 60;
constexpr int kMaxKeepAlive = 100;

struct RequestStartState {
  static constexpr char kPluginId[] = "Varnolt-request-start";
  // The head parser that beginRequest() wraps; set on the listener and
  // copied.
  decltype(soap::fparse) nextParse = nullptr;

  RequestStartState copied() const { return *this; }
};

// The engine parses a head for every request of a connection, so this is
// where a request begins: what the previous request on the connection left
// is forgotten before anything of the new one is read.
int beginRequest(soap* context) {
  forgetRequestFault(context);
  forgetRequestOrigin(context);
  forgetRequestKey(context);
  return stateOf<RequestStartState>(context).nextParse(context);
}

bool installRequestStart(soap* listener) {
  auto* state = attachState<RequestStartState>(listener);
  if (state == nullptr) return false;
  state->nextParse = listener->fparse;
  listener->fparse = beginRequest;
  return true;
}

// Each hook that wraps an engine function saves the one it replaces and
// calls it, so the hook installed last runs first; the order below is the
// order of the chains. A request's bytes come up from the socket:
//   receiveBeforeDeadline (request_deadline.h: the request's time)
//   -> receiveAndLog (engine_logs.h: RECV.log)
//   -> receiveWithinBody (request_head.h: the body ends at Content-Length)
//   -> the engine's parser.
// A reply's bytes go down through logAndSend (engine_logs.h: SENT.log) to
// the socket. A head is parsed by beginRequest (above), then parseHead
// (request_head.h), then the engine. Returns false when the engine has no
// memory for a hook's state.
bool installHooks(soap* listener, const config::ClientLimits& limits) {
  return attachOriginState(listener) && attachKeyState(listener) &&
         installRequestDeadline(listener, limits) &&
         installEngineLogs(listener) && installRequestHead(listener) &&
         installRequestStart(listener) && installReplyHead(listener) &&
         installFaultReplies(listener);
}

}  // namespace

void configureListener(soap* listener, const config::ClientLimits& limits) {
  listener->send_timeout = kSocketTimeoutSeconds;
  listener->recv_timeout = kSocketTimeoutSeconds;
  listener->max_keep_alive = kMaxKeepAlive;
  // A client that goes away before its reply must cost only its own
  // connection: by default a send on a broken connection raises SIGPIPE,
  // which ends the process.
  listener->socket_flags = platform::quietSendFlags();
  // A till whose service is restarted must be able to print at once.
  listener->bind_flags = platform::listenerBindOption();
  // Without memory for the hooks' state the service would run with the
  // engine's own HTTP behaviour, which is not the service's.
  if (!installHooks(listener, limits)) std::abort();
  installContractHooks(listener);
}

}  // namespace soapbinding

#include "soap/engine_setup.h"

#include <cstdlib>

#include "platform/socket_flags.h"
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

}  // namespace

void configureListener(soap* listener, const ClientTimes& times) {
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
  // The request's time wraps the engine's own receiving, under the logs.
  if (!attachOriginState(listener) || !attachKeyState(listener) ||
      !installRequestDeadline(listener, times) ||
      !installEngineLogs(listener) || !installReplyHead(listener) ||
      !installRequestHead(listener) || !installFaultReplies(listener)) {
    std::abort();
  }
  installContractHooks(listener);
}

}  // namespace soapbinding

#include "soap/engine_setup.h"

#include "platform/socket_flags.h"
#include "soapH.h"

namespace soapbinding {
namespace {

constexpr int kSocketTimeoutSeconds = 60;
constexpr int kMaxKeepAlive = 100;

}  // namespace

void configureListener(soap* listener) {
  listener->send_timeout = kSocketTimeoutSeconds;
  listener->recv_timeout = kSocketTimeoutSeconds;
  listener->max_keep_alive = kMaxKeepAlive;
  // A client that goes away before its reply must cost only its own
  // connection: by default a send on a broken connection raises SIGPIPE,
  // which ends the process.
  listener->socket_flags = platform::quietSendFlags();
}

}  // namespace soapbinding

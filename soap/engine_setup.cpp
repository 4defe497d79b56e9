#include "soap/engine_setup.h"

#include "soap/contract_hooks.h"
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
  installContractHooks(listener);
}

}  // namespace soapbinding

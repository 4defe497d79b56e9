#include "soap/request_deadline.h"

#include <algorithm>

#include "config/client_limits.h"
#include "soap/context_state.h"
#include "soap/engine_logs.h"
#include "stdsoap2.h"

namespace soapbinding {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

struct DeadlineState {
  static constexpr char kPluginId[] = "Varnolt-request-time";
  // The receiving function that the request's time wraps, and the times a
  // client has; set on the listener and copied.
  decltype(soap::frecv) nextReceive = nullptr;
  config::ClientLimits limits{};
  // When the request must have arrived, from the accept or the end of the
  // handshake; set on the context that serves, and not copied.
  Clock::time_point requestDeadline = kNoDeadline;
  // Set once the request ran out of its time, so that it is traced once.
  bool requestOverdue = false;
  // While a receive runs under the request's time: the context's own
  // receive time-out, which the receive's waits never exceed.
  bool receiving = false;
  int receiveTimeout = 0;

  DeadlineState copied() const {
    DeadlineState copy;
    copy.nextReceive = nextReceive;
    copy.limits = limits;
    return copy;
  }
};

// The longest wait the engine's time-out field can hold in microseconds.
constexpr microseconds kLongestWait = std::chrono::seconds(2000);

// The engine's receive time-out: whole seconds when positive, microseconds
// when negative, none when 0.
microseconds engineWait(int timeout) {
  if (timeout > 0) return std::chrono::seconds(timeout);
  return microseconds(-static_cast<long long>(timeout));
}

// Sets the context's wait for its next bytes to the shorter of its own
// receive time-out and what is left of the request's time. The engine waits
// in whole milliseconds, so the wait is rounded up to one: a wait that ends
// early would end the request as if the client had closed it. Returns false
// when no time is left.
bool boundNextWait(soap* context, const DeadlineState& state) {
  auto left =
      std::chrono::ceil<milliseconds>(state.requestDeadline - Clock::now());
  if (left <= milliseconds::zero()) {
    context->recv_timeout = -1;
    return false;
  }
  microseconds wait = std::min<microseconds>(left, kLongestWait);
  if (state.receiveTimeout != 0) {
    wait = std::min(wait, engineWait(state.receiveTimeout));
  }
  context->recv_timeout = -static_cast<int>(wait.count());
  return true;
}

size_t receiveBeforeDeadline(soap* context, char* buffer, size_t length) {
  DeadlineState& state = stateOf<DeadlineState>(context);
  if (state.requestDeadline == kNoDeadline) {
    return state.nextReceive(context, buffer, length);
  }
  state.receiveTimeout = context->recv_timeout;
  state.receiving = true;
  size_t count = boundNextWait(context, state)
                     ? state.nextReceive(context, buffer, length)
                     : 0;
  state.receiving = false;
  context->recv_timeout = state.receiveTimeout;
  if (count == 0 && !state.requestOverdue &&
      Clock::now() >= state.requestDeadline) {
    state.requestOverdue = true;
    trace(context, "Request not complete within %lld ms, connection closed",
          static_cast<long long>(state.limits.requestTimeout));
  }
  return count;
}

// OpenSSL reads the bytes of a TLS record through the socket's BIO, and the
// engine waits between those reads, within one receive, with the context's
// receive time-out. Before each read that wait is set anew from what is left
// of the request's time, so that a client sending a record a byte at a time
// is held to it too.
long boundWaitBeforeRead(BIO* bio, int operation, const char*, size_t, int,
                         long, int result, size_t*) {
  if (operation == BIO_CB_READ) {
    auto* context = reinterpret_cast<soap*>(BIO_get_callback_arg(bio));
    const auto& state = stateOf<DeadlineState>(context);
    if (state.receiving) boundNextWait(context, state);
  }
  return result;
}

}  // namespace

bool installRequestDeadline(soap* listener,
                            const config::ClientLimits& limits) {
  auto* state = attachState<DeadlineState>(listener);
  if (state == nullptr) return false;
  state->limits = limits;
  state->nextReceive = listener->frecv;
  listener->frecv = receiveBeforeDeadline;
  return true;
}

void startRequestClock(soap* context, Clock::time_point start) {
  DeadlineState& state = stateOf<DeadlineState>(context);
  state.requestDeadline = start + milliseconds(state.limits.requestTimeout);
  state.requestOverdue = false;
  if (context->ssl != nullptr) {
    BIO* socketBio = SSL_get_rbio(context->ssl);
    BIO_set_callback_arg(socketBio, reinterpret_cast<char*>(context));
    BIO_set_callback_ex(socketBio, boundWaitBeforeRead);
  }
}

std::chrono::milliseconds handshakeTime(soap* context) {
  return milliseconds(stateOf<DeadlineState>(context).limits.handshakeTimeout);
}

}  // namespace soapbinding

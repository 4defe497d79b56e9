#include "soap/caller_presence.h"

#include "platform/peer_connection.h"
#include "soap/request_head.h"
#include "stdsoap2.h"

namespace soapbinding {

bool CallerPresence::gone() {
  const auto socket = static_cast<intptr_t>(context_->socket);
  platform::PeerState state = platform::peerState(socket);
  if (state != platform::PeerState::kHalfClosed) {
    return state == platform::PeerState::kReset;
  }
  if (interimSent_ || isHttp10Request(context_)) return false;
  interimSent_ = true;
  // Written as the engine writes the interim reply to "Expect:
  // 100-continue"; the reply's head comes after it all the same.
  if (context_->fposthdr(context_, "HTTP/1.1 100 Continue", nullptr) !=
          SOAP_OK ||
      context_->fposthdr(context_, nullptr, nullptr) != SOAP_OK) {
    return true;
  }
  return platform::peerState(socket) == platform::PeerState::kReset;
}

}  // namespace soapbinding

#include "soap/fault_reply.h"

#include <cstdio>

#include "soap/context_state.h"
#include "soap/contract_hooks.h"
#include "soap/cross_origin.h"
#include "soap/engine_logs.h"
#include "soap/reply_head.h"
#include "soapH.h"

namespace soapbinding {
namespace {

constexpr int kFirstHttpStatus = 200;
constexpr int kLastHttpStatus = 599;

struct FaultState {
  static constexpr char kPluginId[] = "Varnolt-fault-reply";
  // The connection check that this hook wraps; set on the listener and
  // copied.
  decltype(soap::fpoll) nextPoll = nullptr;
  // The SOAP version of the current request (0 for plain XML) once its
  // Envelope and Header have been read; -1 before that.
  int requestVersion = -1;
  // Set once the fault of the current request has its code and text, until
  // the fault reply is written.
  bool faultPending = false;

  FaultState copied() const {
    FaultState copy;
    copy.nextPoll = nextPoll;
    return copy;
  }
};

// The engine calls this once the Envelope and the Header (if any) have been
// read, so the version it holds now is the request's.
int noteRequestVersion(soap* context) {
  stateOf<FaultState>(context).requestVersion = context->version;
  trace(context, "SOAP Envelope read, SOAP version %d", context->version);
  return SOAP_OK;
}

// The engine gives a context that has no SOAP version the version of its
// namespace table before it calls fillFault(). The request's own version is
// put back: the one noted after its Header, or, for a failure before that,
// the version read from its Envelope when the engine was already inside the
// Header, else none.
// A request refused for its origin gets a whole SOAP 1.1 fault, whose
// reason SOAP clients show, although its Envelope was never read.
int requestVersion(soap* context) {
  if (originRefused(context)) return 1;
  int noted = stateOf<FaultState>(context).requestVersion;
  if (noted >= 0) return noted;
  return context->part >= SOAP_IN_HEADER ? context->version : 0;
}

// The engine asks for the fault's code and text before it writes a fault
// reply, and before it reports the listener's accept failures.
void fillFault(soap* context, const char** code, const char** text) {
  context->version = static_cast<short>(requestVersion(context));
  contractFaultTexts(context, code, text);
  originFaultText(context, text);
  if (soap_valid_socket(context->socket)) {
    trace(context, "Sending back fault struct for error code %d",
          context->error);
    stateOf<FaultState>(context).faultPending = true;
  }
  if (*code == nullptr) {
    *code = context->version == 2 ? "SOAP-ENV:Sender" : "SOAP-ENV:Client";
  }
  int error = context->error;
  if (*text == nullptr && error >= kFirstHttpStatus &&
      error <= kLastHttpStatus) {
    char message[80];
    std::snprintf(message, sizeof message, "HTTP Error: %d %s", error,
                  reasonPhrase(error));
    *text = soap_strdup(context, message);
  }
}

// A bare SOAP-ENV:Fault carrying the namespace declarations, with no
// Envelope or Body, its length counted first like any reply.
void writeBareFault(soap* context) {
  int status = context->error;
  context->error = SOAP_OK;
  context->encodingStyle = nullptr;
  soap_serializefault(context);
  soap_begin_count(context);
  if (context->mode & SOAP_IO_LENGTH) soap_putfault(context);
  soap_end_count(context);
  if (soap_response(context, status) == SOAP_OK &&
      soap_putfault(context) == SOAP_OK) {
    soap_end_send(context);
  }
  context->error = status;
}

// The engine checks the connection through this hook right before it writes
// a fault reply. For a fault without SOAP version the engine's own layout is
// plain XML of its own making, so the hook writes the bare SOAP fault itself
// and answers that the connection is done, which leaves the engine nothing
// to send.
int checkConnectionForFault(soap* context) {
  FaultState& state = stateOf<FaultState>(context);
  if (int broken = state.nextPoll(context)) return broken;
  if (!state.faultPending || context->version != 0) return SOAP_OK;
  state.faultPending = false;
  writeBareFault(context);
  return SOAP_STOP;
}

}  // namespace

bool installFaultReplies(soap* listener) {
  auto* state = attachState<FaultState>(listener);
  if (state == nullptr) return false;
  state->nextPoll = listener->fpoll;
  listener->fpoll = checkConnectionForFault;
  listener->fheader = noteRequestVersion;
  listener->fseterror = fillFault;
  return true;
}

void forgetRequestFault(soap* context) {
  FaultState& state = stateOf<FaultState>(context);
  state.requestVersion = -1;
  state.faultPending = false;
}

}  // namespace soapbinding

#include "soap/fault_reply.h"

#include <cstdio>

#include "soap/contract_hooks.h"
#include "soap/cross_origin.h"
#include "soap/engine_logs.h"
#include "soap/hook_state.h"
#include "soap/reply_head.h"
#include "soapH.h"

namespace soapbinding {
namespace {

constexpr int kFirstHttpStatus = 200;
constexpr int kLastHttpStatus = 599;

// The engine calls this once the Envelope and the Header (if any) have been
// read, so the version it holds now is the request's.
int noteRequestVersion(soap* context) {
  hookState(context).requestVersion = context->version;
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
  int noted = hookState(context).requestVersion;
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
    hookState(context).faultPending = true;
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
  HookState& state = hookState(context);
  if (int broken = state.engine.poll(context)) return broken;
  if (!state.faultPending || context->version != 0) return SOAP_OK;
  state.faultPending = false;
  writeBareFault(context);
  return SOAP_STOP;
}

}  // namespace

bool installFaultReplies(soap* listener) {
  HookState* state = attachHookState(listener);
  if (state == nullptr) return false;
  state->engine.poll = listener->fpoll;
  listener->fpoll = checkConnectionForFault;
  listener->fheader = noteRequestVersion;
  listener->fseterror = fillFault;
  return true;
}

}  // namespace soapbinding

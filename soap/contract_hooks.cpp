#include "soap/contract_hooks.h"

#include <string>

#include "soapH.h"

namespace soapbinding {
namespace {

// The Envelope is level 1 and the Body level 2: an element met at level 2
// while the Body is read is one of the Body's own children.
constexpr unsigned kBodyLevel = 2;

// The hooks that ours wrap, as found on the listener. All contexts are copies
// of the one listener, so one saved pointer of each serves them all.
int (*parseRequestHead)(soap*) = nullptr;
void (*fillFaultBefore)(soap*, const char**, const char**) = nullptr;

// A server keeps the request's method in `status`, the field in which a client
// keeps the HTTP status of a reply. When the root element is no Envelope the
// engine reads the message as plain XML only while that field holds no
// failed status, and it takes POST's method code for one. Clearing it lets a
// bare "ns:print" request be served.
int parseHeadForPlainXml(soap* engine) {
  int error = parseRequestHead(engine);
  if (error == SOAP_OK && engine->status == SOAP_POST) engine->status = 0;
  return error;
}

// Called for every element the binding does not know, before the engine skips
// it. With this hook in place the engine leaves the mustUnderstand test to
// it.
int judgeUnknownElement(soap* engine, const char* /*tag*/) {
  if (engine->mustUnderstand && !engine->other) return SOAP_MUSTUNDERSTAND;
  // In SOAP 1.1 every element after the request in the Body must be an
  // independent element of a type the binding knows; the engine would skip
  // the others.
  if (engine->version == 1 && engine->part == SOAP_IN_BODY &&
      engine->level == kBodyLevel) {
    return SOAP_TAG_MISMATCH;
  }
  return SOAP_OK;
}

// Fills in the fault code and text of a failure before the engine would,
// where the service's texts differ from the engine's; the engine keeps a text
// set here and then sets the default fault code when none is set.
void setFaultTexts(soap* engine, const char** code, const char** text) {
  if (fillFaultBefore != nullptr) fillFaultBefore(engine, code, text);
  if (*text != nullptr) return;
  std::string message;
  switch (engine->error) {
    case SOAP_MUSTUNDERSTAND:
      *code = "SOAP-ENV:MustUnderstand";
      message = std::string("The data in element '") + engine->tag +
                "' must be understood but cannot be handled";
      break;
    case SOAP_TYPE:
      message =
          std::string("Validation constraint violation: data type mismatch ") +
          engine->type + " in element '" + engine->tag + "'";
      break;
    default:
      return;
  }
  *text = soap_strdup(engine, message.c_str());
}

}  // namespace

void installContractHooks(soap* listener) {
  parseRequestHead = listener->fparse;
  listener->fparse = parseHeadForPlainXml;
  listener->fignore = judgeUnknownElement;
  fillFaultBefore = listener->fseterror;
  listener->fseterror = setFaultTexts;
}

}  // namespace soapbinding

#include "soap/contract_hooks.h"

#include <string>

#include "soap/idempotency_key.h"
#include "soapH.h"

namespace soapbinding {
namespace {

// The Envelope is level 1 and the Body level 2: an element met at level 2
// while the Body is read is one of the Body's own children.
constexpr unsigned kBodyLevel = 2;

// Called for every element the binding does not know, before the engine skips
// it. With this hook in place the engine leaves the mustUnderstand test to
// it.
int judgeUnknownElement(soap* engine, const char* tag) {
  noteUnreadElement(engine, tag);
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

}  // namespace

void contractFaultTexts(soap* engine, const char** code, const char** text) {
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

void installContractHooks(soap* listener) {
  listener->fignore = judgeUnknownElement;
}

}  // namespace soapbinding

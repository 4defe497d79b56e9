// Where the engine's own behaviour differs from the service's SOAP contract:
// unknown elements after the request in a SOAP 1.1 Body, and the texts of the
// MustUnderstand and data type faults.
#ifndef SOAP_CONTRACT_HOOKS_H_
#define SOAP_CONTRACT_HOOKS_H_

struct soap;

namespace soapbinding {

// Installs the element hook on `listener`; contexts copied from it inherit
// it. Cannot fail. REQUIRES: soap_init() has run on `listener`; called once,
// on the main thread, before the first accept.
void installContractHooks(soap* listener);

// Sets the fault code and text of `engine`'s failure where the contract's
// differ from the engine's; leaves them alone when a text is already set or
// the failure is none of those. Called by the fault filler of the engine's
// fault-text hook.
void contractFaultTexts(soap* engine, const char** code, const char** text);

}  // namespace soapbinding

#endif  // SOAP_CONTRACT_HOOKS_H_

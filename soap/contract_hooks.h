// Engine hooks that hold the service's SOAP contract where the engine's own
// behaviour differs from it: plain XML requests without an Envelope, unknown
// elements after the request in a SOAP 1.1 Body, and the texts of the
// MustUnderstand and data type faults.
#ifndef SOAP_CONTRACT_HOOKS_H_
#define SOAP_CONTRACT_HOOKS_H_

struct soap;

namespace soapbinding {

// Installs the hooks on `listener`; contexts copied from it inherit them.
// The HTTP head parser and the fault filler found on `listener` are wrapped
// and still run, so this goes after the other hooks' installation: a hook
// set later in their place would drop these. Cannot fail. REQUIRES:
// soap_init() has run on `listener`; called once, on the main thread, before
// the first accept.
void installContractHooks(soap* listener);

}  // namespace soapbinding

#endif  // SOAP_CONTRACT_HOOKS_H_

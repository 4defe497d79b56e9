// How the print operation finds what the service's print calls work with:
// the host's exchange::PrintContext rides on the listener as the engine's
// user data, which every context copied from the listener keeps.
#ifndef SOAP_PRINT_CONTEXT_H_
#define SOAP_PRINT_CONTEXT_H_

struct soap;

namespace exchange {
struct PrintContext;
}  // namespace exchange

namespace soapbinding {

// Gives `listener`, and every context copied from it from then on,
// `context` for its print calls. REQUIRES: main thread, before the first
// copy; `context` outlives every copy.
void carryPrintContext(soap* listener, const exchange::PrintContext& context);

// The print context that `service` carries. REQUIRES: `service` is copied
// from a listener that carryPrintContext() was called on. Any thread that
// owns `service`.
const exchange::PrintContext& printContextOf(const soap* service);

}  // namespace soapbinding

#endif  // SOAP_PRINT_CONTEXT_H_

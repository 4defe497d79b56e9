#include "soap/print_context.h"

#include <cassert>

#include "exchange/print.h"
#include "stdsoap2.h"

namespace soapbinding {

// The engine never reads its user data itself, and soap_copy_context() copies
// the pointer with the rest of the context.
void carryPrintContext(soap* listener, const exchange::PrintContext& context) {
  listener->user = const_cast<exchange::PrintContext*>(&context);
}

const exchange::PrintContext& printContextOf(const soap* service) {
  assert(service->user != nullptr);
  return *static_cast<const exchange::PrintContext*>(service->user);
}

}  // namespace soapbinding

#include "bench/soap_context_size.h"

// Compiled with the engine library's flags, as the service is, so that the
// size is that of the service's contexts.
#include <stdsoap2.h>

namespace bench {

size_t soapContextSize() { return sizeof(struct soap); }

}  // namespace bench

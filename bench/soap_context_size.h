// The size of the SOAP engine's per-connection context in this build, the
// unit of the memory target for held connections.
#ifndef BENCH_SOAP_CONTEXT_SIZE_H_
#define BENCH_SOAP_CONTEXT_SIZE_H_

#include <cstddef>

namespace bench {

size_t soapContextSize();

}  // namespace bench

#endif  // BENCH_SOAP_CONTEXT_SIZE_H_

// The echo server's service: the service's own, but for its print, which
// returns the ticket unchanged. Every other operation of the declaration is
// the service's.
#ifndef BENCH_ECHO_SERVICE_H_
#define BENCH_ECHO_SERVICE_H_

#include "soapVarnoltService.h"

class EchoService final : public VarnoltService {
 public:
  using VarnoltService::VarnoltService;

  int print(char* ticket, int printer, char*& result) override;
};

// Thread routine for host::handOverConnection(): serves the handed copy of
// the listener context with an EchoService.
void serveEchoConnection(void* handedCopy);

#endif  // BENCH_ECHO_SERVICE_H_

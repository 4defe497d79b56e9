// The echo server's service: the service's own, but for its print, which
// returns the ticket unchanged. Every other operation of the declaration is
// the service's.
#ifndef BENCH_ECHO_SERVICE_H_
#define BENCH_ECHO_SERVICE_H_

#include "host/connection.h"
#include "soapVarnoltService.h"

class EchoService final : public VarnoltService {
 public:
  using VarnoltService::VarnoltService;

  int print(char* ticket, int printer, char*& result) override;
};

// Serving routine for host::handOverConnection(): serves the connection with
// an EchoService.
void serveEchoConnection(const host::AcceptedConnection& connection);

#endif  // BENCH_ECHO_SERVICE_H_

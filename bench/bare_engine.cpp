// The start-up baseline, the bare engine: the SOAP engine library and the
// binding generated from the service's declaration, as gSOAP's own
// documentation sets up a server, and nothing of ours: no hooks, no
// configuration, no driver links, no hand-over to connection threads.
// soap_init() with the engine's defaults (which start OpenSSL, as the engine
// is built with TLS), soap_bind() on the port given as the one argument,
// then an accept and serve loop on the main thread whose print copies the
// ticket into the result. With "--no-tls-start" after the port it first
// calls soap_ssl_noinit(), as the service does, so that soap_init() leaves
// OpenSSL alone.
#include <cstdio>
#include <cstdlib>
#include <cstring>

// clang-format off
#include "soapVarnoltService.h"
#include "Varnolt.nsmap"
// clang-format on

namespace {

constexpr int kListenBacklog = 100;

}  // namespace

// The service class's operations, defined as the generated binding expects.
int VarnoltService::print(char* ticket, int /*printer*/, char*& result) {
  result = soap_strdup(this, ticket != nullptr ? ticket : "");
  return SOAP_OK;
}

// The benchmark never asks for the status: the reply lists no printer.
int VarnoltService::status(ns__statusResponse& /*response*/) { return SOAP_OK; }

int main(int argc, char** argv) {
  bool startTls = argc == 2;
  if (argc < 2 || argc > 3 ||
      (!startTls && std::strcmp(argv[2], "--no-tls-start") != 0)) {
    std::fprintf(stderr, "usage: %s PORT [--no-tls-start]\n", argv[0]);
    return 2;
  }
  if (!startTls) soap_ssl_noinit();
  static VarnoltService service;
  if (!soap_valid_socket(
          service.bind(nullptr, std::atoi(argv[1]), kListenBacklog))) {
    soap_print_fault(&service, stderr);
    return 1;
  }
  std::fprintf(stderr, "Socket connection successful\n");
  for (;;) {
    if (!soap_valid_socket(service.accept())) {
      soap_print_fault(&service, stderr);
      return 1;
    }
    service.serve();
    service.destroy();
  }
}

// The start-up and memory baseline, the bare engine: the SOAP engine library
// with its own defaults and the binding generated from the service's
// declaration, as gSOAP's own documentation sets up a server, and nothing
// of ours: no hooks, no configuration, no driver links. soap_init() with the
// engine's defaults (which start OpenSSL, as the engine is built with TLS),
// soap_bind() on the port given as the first argument, then an accept and
// serve loop on the main thread whose print copies the ticket into the
// result. After the port, "--no-tls-start" first calls soap_ssl_noinit(), as
// the service does, so that soap_init() leaves OpenSSL alone; "--threads"
// serves each connection on a detached thread of its own, handed over as
// the service's connections first were: the main thread makes an
// independent copy of the listener's context, and the connection thread
// builds its service object from that copy, two contexts per connection.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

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
  const char* mode = argc == 3 ? argv[2] : "";
  bool startTls = std::strcmp(mode, "--no-tls-start") != 0;
  bool threads = std::strcmp(mode, "--threads") == 0;
  if (argc < 2 || argc > 3 || (argc == 3 && startTls && !threads)) {
    std::fprintf(stderr, "usage: %s PORT [--no-tls-start | --threads]\n",
                 argv[0]);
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
    if (!threads) {
      service.serve();
      service.destroy();
      continue;
    }
    soap* copy = soap_copy(&service);
    if (copy == nullptr) return 1;
    std::thread([copy] {
      VarnoltService connection(*copy);
      connection.serve();
      connection.destroy();
      soap_free(copy);
    }).detach();
  }
}

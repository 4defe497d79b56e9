// The benchmark's first baseline, the engine's ceiling: a server built from
// the service's own declaration, engine set-up and connection thread, run in
// the service's thread-per-connection pattern, whose print only copies the
// ticket into the result (echo_service.h). It reads no configuration; its
// one argument is the port to listen on.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/echo_service.h"
#include "config/config_loader.h"
#include "host/connection.h"
#include "soap/engine_logs.h"
#include "soap/engine_setup.h"
#include "soap/socket_number.h"
#include "soapH.h"

namespace {

constexpr int kListenBacklog = 100;

// The service's accept loop, its connection hand-over included, so that the
// main thread does the same work per connection.
[[noreturn]] void acceptConnections(soap& listener,
                                    const host::HandOver& handOver) {
  for (;;) {
    SOAP_SOCKET socket = soap_accept(&listener);
    if (!soap_valid_socket(socket)) {
      soap_print_fault(&listener, stderr);
      std::exit(1);
    }
    if (!host::handOverConnection(&listener, handOver)) {
      std::exit(1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
    return 2;
  }
  static soap listener;
  soap_init(&listener);
  // The service's engine at its defaults, as a configuration that sets none.
  const config::ListenerSettings settings = config::defaultListenerSettings();
  soapbinding::configureListener(&listener, settings.limits);
  soapbinding::configureEngineLogs(&listener, settings.logs);
  static const std::unique_ptr<host::ConnectionTemplate> connectionTemplate =
      host::ConnectionTemplate::prepare(listener);
  if (connectionTemplate == nullptr) return 1;
  static host::ServedConnections served;
  static const host::HandOver handOver{connectionTemplate.get(),
                                       serveEchoConnection, &served};
  SOAP_SOCKET master =
      soap_bind(&listener, nullptr, std::atoi(argv[1]), kListenBacklog);
  if (!soap_valid_socket(master)) return 1;
  std::fprintf(stderr, "Socket connection successful %s\n",
               soapbinding::socketNumber(master).c_str());
  acceptConnections(listener, handOver);
}

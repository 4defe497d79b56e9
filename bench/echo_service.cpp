#include "bench/echo_service.h"

int EchoService::print(char* ticket, int /*printer*/, char*& result) {
  result = soap_strdup(this, ticket != nullptr ? ticket : "");
  return SOAP_OK;
}

void serveEchoConnection(const host::AcceptedConnection& connection) {
  EchoService service(connection.handOver->contexts->context());
  host::serveAccepted(service, connection);
}

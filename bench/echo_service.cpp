#include "bench/echo_service.h"

#include "host/connection.h"

int EchoService::print(char* ticket, int /*printer*/, char*& result) {
  result = soap_strdup(this, ticket != nullptr ? ticket : "");
  return SOAP_OK;
}

void serveEchoConnection(void* handedCopy) {
  auto* copy = static_cast<soap*>(handedCopy);
  EchoService service(*copy);
  host::serveHandedCopy(service, copy);
}

// The echo server's operation: the ticket, unchanged, is the result.
#include "soapVarnoltService.h"

int VarnoltService::print(char* ticket, int /*printer*/, char*& result) {
  result = soap_strdup(this, ticket != nullptr ? ticket : "");
  return SOAP_OK;
}

// The generated service's one operation, handed to the driver exchange.
#include "exchange/print.h"
#include "soapVarnoltService.h"

int VarnoltService::print(char* ticket, int printer, char*& result) {
  result = soap_strdup(this, exchange::print(ticket, printer).c_str());
  return SOAP_OK;
}

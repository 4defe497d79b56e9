// The generated service's one operation, handed to the driver exchange.
#include "exchange/print.h"
#include "platform/peer_connection.h"
#include "soap/narrow_text.h"
#include "soapVarnoltService.h"

int VarnoltService::print(char* ticket, int printer, char*& result) {
  auto callerGone = [this] {
    return platform::peerHasLeft(static_cast<intptr_t>(socket));
  };
  std::string text = soapbinding::xmlCarriableText(
      exchange::print(ticket, printer, callerGone));
  result = soap_strdup(this, text.c_str());
  return SOAP_OK;
}

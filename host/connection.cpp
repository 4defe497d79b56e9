#include "host/connection.h"

#include "soapVarnoltService.h"

namespace host {
namespace {

// soap_copy() made the copy with operator new, so soap_free(), which ends the
// context (soap_done) and deletes it, is the release that matches; free()
// would not be.
void releaseCopy(soap* copy) {
  soap_destroy(copy);
  soap_end(copy);
  soap_free(copy);
}

}  // namespace

void serveConnection(void* handedCopy) {
  auto* copy = static_cast<soap*>(handedCopy);
  // The service object takes over the connection's socket; it is destroyed,
  // and closes that socket, when this block ends.
  VarnoltService service(*copy);
  service.serve();
  // By now the socket's number may belong to a newer connection, so the
  // copy must not close it.
  copy->socket = SOAP_INVALID_SOCKET;
  releaseCopy(copy);
}

void discardHandedCopy(void* handedCopy) {
  releaseCopy(static_cast<soap*>(handedCopy));
}

}  // namespace host

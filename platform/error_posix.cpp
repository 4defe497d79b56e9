#include <cerrno>

#include "platform/error.h"

namespace platform {

bool isResourceExhaustion(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS ||
         error == ENOMEM;
}

bool isAbandonedConnection(int error) { return error == ECONNABORTED; }

bool isAddressNotAvailable(int error) { return error == EADDRNOTAVAIL; }

bool isAddressInUse(int error) { return error == EADDRINUSE; }

}  // namespace platform

#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace platform {

bool isResourceExhaustion(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS ||
         error == ENOMEM;
}

bool isAbandonedConnection(int error) { return error == ECONNABORTED; }

bool isAddressNotAvailable(int error) { return error == EADDRNOTAVAIL; }

bool isAddressInUse(int error) { return error == EADDRINUSE; }

std::string errorDescription(int error) {
  char text[256] = "";
  // The GNU strerror_r, which may return a static text of its own in place
  // of filling `text`.
  return strerror_r(error, text, sizeof text);
}

}  // namespace platform

#include <cerrno>

#include "platform/error.h"

namespace platform {

int lastError() { return errno; }

bool isAbandonedConnection(int error) { return error == ECONNABORTED; }

}  // namespace platform

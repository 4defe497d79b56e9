#include <cerrno>

#include "platform/error.h"

namespace platform {

int lastError() { return errno; }

}  // namespace platform

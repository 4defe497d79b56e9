#include <windows.h>

#include "platform/error.h"

namespace platform {

int lastError() { return static_cast<int>(GetLastError()); }

}  // namespace platform

#include "platform/process_limits.h"

namespace platform {

// Windows puts no per-process limit on open handles and sockets that a
// process could raise.
bool raiseOpenFileLimit(int* error) {
  *error = 0;
  return true;
}

long openFileLimit() { return 0; }

}  // namespace platform

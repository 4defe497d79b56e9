#include "platform/broken_pipe.h"

namespace platform {

// Windows raises no signal for a write to a pipe or connection whose reader
// has gone: the write fails.
void ignoreBrokenPipes() {}

}  // namespace platform

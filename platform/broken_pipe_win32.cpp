#include "platform/broken_pipe.h"

namespace platform {

// Windows raises no signal for a write whose reader has gone: the write
// fails with an error of its own.
void ignoreBrokenPipes() {}

}  // namespace platform

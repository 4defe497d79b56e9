#include <csignal>

#include "platform/broken_pipe.h"

namespace platform {

// Setting a signal to be ignored cannot fail for SIGPIPE, so the result is
// not looked at.
void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace platform

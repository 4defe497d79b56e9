// Writes to a pipe or socket whose reader has gone. Main thread, at start-up.
#ifndef PLATFORM_BROKEN_PIPE_H_
#define PLATFORM_BROKEN_PIPE_H_

namespace platform {

// Makes a write to a pipe or connection whose reader has gone fail with an
// error for the whole process, instead of raising the signal that ends it
// (SIGPIPE on POSIX; systems without that signal need nothing). Call before
// any other thread starts. Never fails.
void ignoreBrokenPipes();

}  // namespace platform

#endif  // PLATFORM_BROKEN_PIPE_H_

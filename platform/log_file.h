// Where the service's log files are created. Every log the service keeps on
// disk is opened through openLogFile(), so that what the logs record (every
// receipt and reply) is readable by the service's account alone. Thread-safe.
#ifndef PLATFORM_LOG_FILE_H_
#define PLATFORM_LOG_FILE_H_

#include <cstdio>

namespace platform {

// Opens `path` for appending with the standard stream mode `appendMode` ("a"
// for text, "ab" for bytes), creating it when missing: on POSIX with
// permission for the owner alone (0600, narrowed further by the umask), on
// Windows with the access control list it inherits from its folder. A file
// that exists keeps its permissions. Returns null when the open fails.
std::FILE* openLogFile(const char* path, const char* appendMode);

}  // namespace platform

#endif  // PLATFORM_LOG_FILE_H_

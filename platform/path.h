// Building the path of a file in a directory the way this system writes
// paths. Thread-safe.
#ifndef PLATFORM_PATH_H_
#define PLATFORM_PATH_H_

#include <string>

namespace platform {

// `directory`, the system's separator and `name`, joined with nothing added
// or removed: a directory that already ends in a separator gives two. Never
// fails.
std::string joinPath(const std::string& directory, const std::string& name);

// True when `a` and `b` name the same file of one directory: on Windows,
// whose file systems ignore letter case, without regard to the case of
// ASCII letters; elsewhere when they are equal byte for byte.
bool sameFileName(const std::string& a, const std::string& b);

}  // namespace platform

#endif  // PLATFORM_PATH_H_

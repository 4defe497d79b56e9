// What the system's permission bits say about who besides a file's owner
// may use it. Systems that guard files with access control lists instead
// (Windows) have no such bits, and nothing is reported there. Thread-safe.
#ifndef PLATFORM_FILE_ACCESS_H_
#define PLATFORM_FILE_ACCESS_H_

#include <optional>
#include <string>

namespace platform {

// Read permission for the file's group and for all other users, in the
// bits that permissionBits() returns.
constexpr unsigned kGroupRead = 040;
constexpr unsigned kOthersRead = 04;

// The permission bits of the file or directory that `path` names (through
// symbolic links), in the octal form that chmod takes: 0644 for rw-r--r--.
// Empty when the system has no such bits or `path` cannot be examined.
std::optional<unsigned> permissionBits(const std::string& path);

}  // namespace platform

#endif  // PLATFORM_FILE_ACCESS_H_
